// The list behind the scheduler, the action manager and the touch dispatcher: changes made while it
// is walked take effect safely, and removed entries go once no walk is under way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/DeferredRemovalList.h"

namespace {

struct Entry {
    std::string name;
    std::shared_ptr<int> alive;  // counts the entry's copies still held
    bool removed = false;
};

}  // namespace

TEST(DeferredRemovalList, ChangesDuringAWalkTakeEffectSafelyAndRemovedEntriesGoAfterIt) {
    eng::DeferredRemovalList<Entry> list;
    auto token = std::make_shared<int>(0);
    for (const char* name : {"a", "b", "c"}) list.add({name, token});
    std::vector<std::string> walked;
    list.walk([&](Entry& e) {
        walked.push_back(e.name);
        if (e.name == "a") {
            list.removeIf([](const Entry& x) { return x.name == "b"; });
            list.add({"d", token});
            EXPECT_EQ(token.use_count(), 5) << "nothing is destroyed during the walk";
        }
    });
    EXPECT_EQ(walked, (std::vector<std::string>{"a", "c"})) << "b skipped once removed, d waits for the next walk";
    EXPECT_EQ(token.use_count(), 4) << "b destroyed after the walk";

    walked.clear();
    list.walk([&](Entry& e) {
        walked.push_back(e.name);
        e.removed = e.name == "c";  // an owner may mark its own entry
    });
    EXPECT_EQ(walked, (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(list.countIf([](const Entry&) { return true; }), 2u);
    EXPECT_EQ(list.find([](const Entry& e) { return e.name == "c"; }), nullptr);

    int stopped = 0;
    list.hold([&] {
        list.removeIf([](const Entry&) { return true; }, [&](Entry&) { ++stopped; });
        list.removeIf([](const Entry&) { return true; }, [&](Entry&) { ++stopped; });
        EXPECT_TRUE(list.walking());
        EXPECT_EQ(token.use_count(), 3) << "held until the work is done";
    });
    EXPECT_EQ(stopped, 2) << "each entry is told once that it is removed";
    EXPECT_EQ(token.use_count(), 1);
}
