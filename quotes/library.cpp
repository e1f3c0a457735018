// ZVPriceDownloader: the price quote library's entry points; its class lives in webprice/.
#include "com/Server.h"

ZV_COM_SERVER()
