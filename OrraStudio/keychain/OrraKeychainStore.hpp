#pragma once

// Secrets in the user's keyring through the Secret Service (libsecret). An
// item is addressed by its attributes "service" and "account" only, whatever
// schema name the tool that stored it recorded, so an item written by
// `secret-tool store … service S account A` is found and replaced, never
// duplicated. There is no plain-text fallback: without a reachable Secret
// Service nothing is read or written.
//
// Called on the application's main thread, each operation waits for the
// Secret Service with that thread's event loop still turning (the call itself
// runs on a thread of its own), because the service may hold the answer for as
// long as one of its prompts stays open: the window keeps drawing, other
// events are handled before the operation returns, and a quit ends the wait —
// the operation then gives nothing or fails as when the service is unreachable.

#include <optional>
#include <string>
#include <string_view>

namespace orra::OrraKeychainStore {

// The item's bytes as stored; nothing when there is no such item, the service
// cannot be reached or refuses, or any other failure. Never reports an error.
std::optional<std::string> get(std::string_view service, std::string_view account);

// get(), keeping only a value that is valid UTF-8 text.
std::optional<std::string> getText(std::string_view service, std::string_view account);

// Replaces the item's value, or creates the item. Throws the shell error
// sidecarFailed with "Keychain update failed (<code>)" when the item existed,
// else "Keychain write failed (<code>)"; <code> is the Secret Service error's
// code. A failed update leaves the previous value in place.
void set(std::string_view service, std::string_view account, std::string_view data);

// Deletes the item; a missing item is no failure. Throws sidecarFailed with
// "Keychain delete failed (<code>)" when the service cannot do it.
void remove(std::string_view service, std::string_view account);

// Ends the waits of the operations called off the main thread (a worker's),
// which no event loop can end: they give nothing or fail as when the service
// is unreachable. For a program that ends, so that a prompt left open does
// not hold it; operations called later wait again.
void cancelCallsElsewhere();

} // namespace orra::OrraKeychainStore
