// Attachment: the handle of something attached to the machine from outside (a time source, a
// speaker sink, a program-tick listener). Dropping the handle takes the thing off again, so its
// owner writes no detach code of its own and nothing stays attached after its owner is gone.
// Handles move but do not copy; a handle that outlives what it was attached to does nothing
// when dropped.
//
// AttachList keeps the attached things of one kind, in the order they were attached.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pc {

class [[nodiscard]] Attachment {
public:
    Attachment() = default;
    explicit Attachment(std::function<void()> detach) : detach_(std::move(detach)) {}
    Attachment(Attachment&& other) noexcept : detach_(std::exchange(other.detach_, nullptr)) {}
    Attachment& operator=(Attachment&& other) noexcept {
        if (this != &other) {
            reset();
            detach_ = std::exchange(other.detach_, nullptr);
        }
        return *this;
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    ~Attachment() { reset(); }

    // Detaches now; nothing when already detached.
    void reset() {
        if (auto detach = std::exchange(detach_, nullptr)) detach();
    }
    bool attached() const { return static_cast<bool>(detach_); }

private:
    std::function<void()> detach_;
};

template <class T>
class AttachList {
public:
    Attachment add(T item) {
        const std::uint64_t id = nextId_++;
        state_->entries.push_back({id, std::move(item), true});
        // The list may go first (a machine dropped before a rig's handles): then there is
        // nothing left to take the item off.
        std::weak_ptr<State> weak = state_;
        return Attachment([weak, id] {
            if (const auto state = weak.lock()) state->remove(id);
        });
    }

    // Nothing attached (a list whose items were all detached may still say false once).
    bool empty() const { return state_->entries.empty(); }

    // Calls `f` with (a copy of) every item. An item detached during the pass (by `f` itself, say)
    // is not called after that; one attached during the pass is called from the next pass on.
    template <class F>
    void forEach(F&& f) const {
        State& state = *state_;
        const std::size_t count = state.entries.size();
        ++state.passes;
        struct EndOfPass {
            State& state;
            ~EndOfPass() {
                if (--state.passes == 0) state.sweep();
            }
        } endOfPass{state};
        for (std::size_t i = 0; i < count; ++i) {
            if (!state.entries[i].live) continue;
            const T item = state.entries[i].item;
            f(item);
        }
    }

private:
    struct Entry {
        std::uint64_t id;
        T item;
        bool live;
    };
    struct State {
        std::vector<Entry> entries;
        int passes = 0;  // forEach calls under way: removals wait until they are over
        bool swept = true;
        void remove(std::uint64_t id) {
            for (Entry& e : entries) {
                if (e.id == id) e.live = false;
            }
            swept = false;
            if (passes == 0) sweep();
        }
        void sweep() {
            if (swept) return;
            std::erase_if(entries, [](const Entry& e) { return !e.live; });
            swept = true;
        }
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::uint64_t nextId_ = 1;
};

}  // namespace pc
