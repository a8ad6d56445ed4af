#pragma once
// Deferred steps that hold their owner weakly: the step runs while the owner lives and is
// dropped once it is gone, so no callback outlives what it works on.

#include <functional>
#include <memory>
#include <utility>

namespace larchwell {

// A callable that runs `step` (a member function or a callable taking the owner first) on
// `owner` with the call's arguments, or does nothing once `owner` has been destroyed.
template <typename Owner, typename Step> auto whileAlive(std::weak_ptr<Owner> owner, Step step) {
    return [owner = std::move(owner), step = std::move(step)](auto&&... arguments) {
        if (const std::shared_ptr<Owner> self = owner.lock())
            std::invoke(step, *self, std::forward<decltype(arguments)>(arguments)...);
    };
}

// The same for an object that is shared from itself.
template <typename Owner, typename Step> auto whileAlive(Owner* owner, Step step) {
    return whileAlive(owner->weak_from_this(), std::move(step));
}

} // namespace larchwell
