#include "VantrelCore/support/Cancellation.hpp"

namespace vantrel::Cancellation {
namespace {

thread_local const std::stop_token* active = nullptr;
std::function<void()> probe;

} // namespace

Scope::Scope(std::stop_token token) : token_(std::move(token)), previous_(active) { active = &token_; }

Scope::~Scope() { active = previous_; }

bool requested() { return active && active->stop_requested(); }

void checkpoint() {
    if (active && probe) probe();
    if (requested()) throw OperationCancelled();
}

std::stop_token current() { return active ? *active : std::stop_token(); }

void setCheckpointProbeForTesting(std::function<void()> newProbe) { probe = std::move(newProbe); }

} // namespace vantrel::Cancellation
