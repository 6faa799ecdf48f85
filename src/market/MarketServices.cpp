/*
 * Holds one process-wide client pointer, null until SetInfoClient stores one.
 */
#include "market/IInfoRequests.h"

namespace {
IInfoRequests* g_info = nullptr;
}

IInfoRequests* InfoClient() { return g_info; }
void SetInfoClient(IInfoRequests* client) { g_info = client; }
