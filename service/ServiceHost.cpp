/*
 * Keeps the installed host as a plain pointer, without owning it.
 */
#include "service/ServiceHost.h"

namespace {

CServiceHost* s_pServiceHost = nullptr;

} // namespace

void SetServiceHost(CServiceHost* pHost) { s_pServiceHost = pHost; }

CServiceHost* GetServiceHost() { return s_pServiceHost; }
