// The preferences API the anchor and quick-access code reads and writes through.
#pragma once

#include "anchor/preferences_stand_in.h"
