// The preferences API the anchor and quick-access code reads and writes through.
#pragma once

#include "records/preferences.h"
#include "storage/preferences_file.h"
