// The host without a window: frames drawn in memory by the software device on the virtual clock,
// one 1/60 s step per frame a script asks for, and silent sound (decoded all the same, when first
// played). For tests,
// scripted runs, shots and benchmarks.
#pragma once

#include "engine/host/Host.h"

namespace eng {

class HeadlessHost : public Host {
public:
    using Host::Host;
    bool runFrame() override;
    int loop() override { return 0; }  // nothing runs but scripts

protected:
    Uint32 prepareSdl() override;
    bool openVideo() override;
    std::unique_ptr<SdlAudio> makeAudio() const override;
};

}  // namespace eng
