// A launched game on a fresh data folder, headless, for the whole-game benchmarks. The asset tree is
// the build's, or $BRASSLO_ASSETS.
#pragma once

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/NativeEntry.h"
#include "engine/host/HeadlessHost.h"

class Game {
public:
    Game() {
        char pattern[] = "/tmp/brasslo-bench-XXXXXX";
        dir_ = mkdtemp(pattern);
        eng::HostOptions options;
        options.dataDir = dir_;
        const char* assets = std::getenv("BRASSLO_ASSETS");
        options.assetsDir = assets ? assets : BRASSLO_BENCH_ASSETS;
        options.seed = 1;
        host_ = std::make_unique<eng::HeadlessHost>(options);
        if (!host_->start()) return;
        nativeEntry();
        ok_ = host_->launch();
    }
    ~Game() {
        host_.reset();
        std::filesystem::remove_all(dir_);
    }
    bool ok() const { return ok_; }
    eng::Host& host() { return *host_; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) host_->runFrame();
    }
    void render() { host_->renderFrame(); }

private:
    std::string dir_;
    std::unique_ptr<eng::Host> host_;
    bool ok_ = false;
};
