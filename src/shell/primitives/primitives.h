#pragma once
// The editor's styled interface primitives, in one include.

#include "shell/primitives/button.h"
#include "shell/primitives/dialog.h"
#include "shell/primitives/glyphs.h"
#include "shell/primitives/menu.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/popover.h"
#include "shell/primitives/resizable.h"
#include "shell/primitives/select.h"
#include "shell/primitives/shortcut_text.h"
#include "shell/primitives/slider.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/tabs.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/toggle_group.h"
#include "shell/primitives/tooltip.h"
