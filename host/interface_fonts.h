#pragma once
// The interface's two font families, registered with Qt from the compiled-in
// files: both windows draw with them, the splash from its first frame.

namespace tovasco::host {

// Adds the compiled-in interface fonts ("Instrument Sans Variable", "Geist
// Variable") to the application's fonts, once; later calls do nothing. True
// when both families are there. (Their files name them "Instrument Sans" and
// "Geist"; both names work.) Needs the application object.
bool registerInterfaceFonts();

}  // namespace tovasco::host
