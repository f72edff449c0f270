#pragma once
// The painter's clip as a paint engine of our own follows it: the path (in
// device coordinates) and whether clipping is on, through each state change.
#include <QPaintEngine>
#include <QPainterPath>
#include <optional>

namespace kv::engine {

// Takes the clip changes of the state; true when the clip or its switch changed.
bool FollowClip(const QPaintEngineState& state, std::optional<QPainterPath>& clip, bool& enabled);

}  // namespace kv::engine
