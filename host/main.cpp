#include "host/app.h"

int main(int argc, char** argv) { return tovasco::host::process_entry(argc, argv); }
