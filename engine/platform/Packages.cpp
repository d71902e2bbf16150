// The packages expected and what has arrived of them.
#include "engine/platform/Packages.h"

#include <algorithm>

namespace eng {

void Packages::expect(Package package) {
    std::erase_if(packages_, [&](const Package& p) { return p.name == package.name; });
    packages_.push_back(std::move(package));
}

void Packages::arrived(const std::string& name) {
    for (Package& p : packages_)
        if (p.name == name) {
            p.arrived = true;
            p.received = p.bytes;
        }
}

void Packages::received(const std::string& name, double bytes) {
    for (Package& p : packages_)
        if (p.name == name && !p.arrived) p.received = std::clamp(bytes, 0.0, p.bytes);
}

bool Packages::onItsWay(const std::string& file) const {
    for (const Package& p : packages_)
        if (!p.arrived && std::find(p.files.begin(), p.files.end(), file) != p.files.end()) return true;
    return false;
}

std::vector<const Packages::Package*> Packages::of(const Need& need) const {
    const auto among = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    std::vector<const Package*> out;
    for (const Package& p : packages_)
        if ((p.language.empty() || among(need.languages, p.language)) && among(need.groups, p.group)) out.push_back(&p);
    return out;
}

bool Packages::here(const Need& need) const {
    const auto packages = of(need);
    return std::all_of(packages.begin(), packages.end(), [](const Package* p) { return p->arrived; });
}

double Packages::progress(const Need& need) const {
    double bytes = 0, received = 0;
    for (const Package* p : of(need)) {
        bytes += p->bytes;
        received += p->received;
    }
    return bytes > 0 ? received / bytes : 1;
}

void Packages::want(const Need& need) {
    if (!wanted_) return;
    std::vector<std::string> names;
    for (const Package* p : of(need))
        if (!p->arrived) names.push_back(p->name);
    if (!names.empty()) wanted_(names);
}

}  // namespace eng
