#pragma once

// The core library's chief header: everything a program built on Prx uses.
#include "core/Command.h"
#include "core/CoreModule.h"
#include "core/EventLoop.h"
#include "core/FileUri.h"
#include "core/LogCategories.h"
#include "core/Logging.h"
#include "core/Memory.h"
#include "core/MemoryAllocators.h"
#include "core/Module.h"
#include "core/NoCopy.h"
#include "core/Result.h"
#include "core/Runtime.h"
#include "core/Threading.h"
