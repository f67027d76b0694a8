#pragma once

// The browser area: the browser model and its commands, server lists, rows, filters and sort, the
// case-insensitive text functions, and the country lookup.
#include "browser/BrowserModel.h"
#include "browser/CountryLookup.h"
#include "browser/CountryTable.h"
#include "browser/QueryService.h"
#include "browser/RefreshTimes.h"
#include "browser/Rows.h"
#include "browser/Server.h"
#include "browser/ServerList.h"
#include "browser/SteadyClock.h"
#include "browser/TextCompare.h"
