/*
 * Keeps a list of registered intents and runs one by name: `find` scans the list, the stored
 * function makes and performs a fresh intent, and its completion passes the name to the sink and
 * then the result to the caller. Names are unique because `add` rejects duplicates, so the first
 * match is the only one.
 */
#include "platform/intents/IntentRunner.h"

#include <iomanip>
#include <sstream>
#include <utility>

namespace platform {
namespace {

std::string unknownIntentMessage(std::string_view typeName) {
  std::ostringstream message;
  message << "no intent is registered under the type name " << std::quoted(typeName);
  return message.str();
}

}  // namespace

// The base is built before `typeName_`, so the message is made from the argument.
UnknownIntentError::UnknownIntentError(std::string_view typeName)
    : std::invalid_argument(unknownIntentMessage(typeName)), typeName_(typeName) {}

IntentRunner::IntentRunner(std::shared_ptr<IntentDeliverySink> sink) : sink_(std::move(sink)) {
  if (!sink_) throw std::invalid_argument("an intent runner needs a delivery sink");
}

bool IntentRunner::knows(std::string_view typeName) const { return find(typeName) != nullptr; }

std::vector<IntentRunner::Declaration> IntentRunner::declarations() const {
  std::vector<Declaration> declarations;
  declarations.reserve(entries_.size());
  for (const auto& entry : entries_) declarations.push_back(entry.declaration);
  return declarations;
}

void IntentRunner::run(std::string_view typeName, IntentCompletion completion) const {
  const Entry* entry = find(typeName);
  if (entry == nullptr) throw UnknownIntentError(typeName);
  // The registered name, not the caller's: it outlives the caller's buffer.
  const std::string_view registeredName = entry->declaration.typeName;
  // The callback shares ownership of the sink, so an intent that completes after the runner is
  // gone can still deliver.
  entry->perform(
      [sink = sink_, registeredName, completion = std::move(completion)](IntentResult result) {
        sink->deliver(registeredName);
        // An empty std::function would throw when called; the test lets a caller pass none.
        if (completion) completion(result);
      });
}

void IntentRunner::add(Declaration declaration, Perform perform) {
  if (knows(declaration.typeName)) {
    std::ostringstream message;
    message << "an intent is already registered under the type name "
            << std::quoted(declaration.typeName);
    throw std::logic_error(message.str());
  }
  entries_.push_back(Entry{std::move(declaration), std::move(perform)});
}

// The pointer leads into `entries_` and goes stale when a later `add` reallocates it.
const IntentRunner::Entry* IntentRunner::find(std::string_view typeName) const {
  for (const auto& entry : entries_) {
    if (entry.declaration.typeName == typeName) return &entry;
  }
  return nullptr;
}

std::ostream& operator<<(std::ostream& out, const IntentRunner::Declaration& declaration) {
  return out << "Declaration(" << declaration.typeName << ", " << declaration.title << ", "
             << declaration.description << ")";
}

}  // namespace platform
