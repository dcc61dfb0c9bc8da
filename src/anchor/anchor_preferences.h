// The preferences API the anchor code reads and writes through.
#pragma once

#include "records/preferences.h"
#include "storage/preferences_file.h"
