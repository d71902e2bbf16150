// The message of a service asked for outside an engine's life.
#include "engine/base/Service.h"

#include <cstdio>
#include <cstdlib>

namespace eng {

void noLiveService(const char* typeName) {
    std::fprintf(stderr, "engine: no live %s; create an eng::Engine first\n", typeName);
    std::abort();
}

}  // namespace eng
