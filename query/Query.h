#pragma once

#include "query/Catalogue.h"
#include "query/GameText.h"
#include "query/Packet.h"
#include "query/ParseError.h"
#include "query/Protocol.h"
#include "query/Quake2Protocol.h"
#include "query/Quake3Protocol.h"
#include "query/QueryResult.h"
#include "query/ServerAddress.h"
#include "query/StatusReply.h"
#include "query/Summary.h"
