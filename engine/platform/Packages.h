// The asset files still on their way to a host that receives its data in packages (the page, which
// fetches them in the background), by the group each package belongs to: the game's navigation asks
// whether a group has arrived before it builds a scene on it, and a file still on its way is not
// missing (nothing is logged, nothing remembered as failed). Where nothing is expected (the desktop,
// a device), every group is here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Service.h"

namespace eng {

// Packages::instance(): the packages of the live engine.
class Packages : public Service<Packages> {
public:
    struct Package {
        std::string name;
        std::string group;
        std::string language;            // "" when both languages use its files
        std::vector<std::string> files;  // asset names, as the game loads them
        double bytes = 0;
        double received = 0;
        bool arrived = false;
    };

    // A package on its way; a name given again replaces the earlier one.
    void expect(Package package);
    // Its files are in place.
    void arrived(const std::string& name);
    // Bytes of a package received so far, for the progress shown while a scene waits.
    void received(const std::string& name, double bytes);
    // Whether the host is waiting for the network (a download failed or stalled and is retried).
    void setWaitingForNetwork(bool waiting) { waitingForNetwork_ = waiting; }
    bool waitingForNetwork() const { return waitingForNetwork_; }

    bool onItsWay(const std::string& file) const;
    // The packages a scene is built on: those of its groups in none of the languages or in one of
    // `languages` ("ko", "en").
    struct Need {
        std::vector<std::string> groups;
        std::vector<std::string> languages;
    };
    // True when every package needed has arrived.
    bool here(const Need& need) const;
    // Of the bytes needed, the share received so far (1 when all are here, or none is expected).
    double progress(const Need& need) const;
    // Asks the host to fetch the packages needed before any other (a scene waits for them).
    void want(const Need& need);
    // Where `want` goes: the host's fetcher; the names of the packages still on their way.
    void setWanted(std::function<void(const std::vector<std::string>&)> wanted) { wanted_ = std::move(wanted); }

private:
    std::vector<const Package*> of(const Need& need) const;

    std::vector<Package> packages_;  // every one expected, arrived or not
    bool waitingForNetwork_ = false;
    std::function<void(const std::vector<std::string>&)> wanted_;
};

}  // namespace eng
