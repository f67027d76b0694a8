#pragma once

// The settings area: the settings record, its file format, the settings file and the XDG base directories.

#include "settings/SettingsFile.h"
#include "settings/SettingsReader.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsWriter.h"
#include "settings/XdgDirectories.h"
