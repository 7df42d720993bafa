#pragma once

// The shared utilities, as one include: number and clock formats, text helpers, list
// helpers, the reference clock, the developer log and plain JSON files.
#include "game/utilities/clock_time.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/json_files.h"
#include "game/utilities/lists.h"
#include "game/utilities/number_format.h"
#include "game/utilities/text.h"
