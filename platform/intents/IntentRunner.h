#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/LocalizedStringResource.h"
#include "platform/intents/AppIntent.h"
#include "platform/intents/IntentDeliverySink.h"
#include "platform/intents/IntentDescription.h"
#include "platform/intents/IntentResult.h"

namespace platform {

// Thrown by `IntentRunner::run` for a type name no intent was registered under.
class UnknownIntentError : public std::invalid_argument {
 public:
  explicit UnknownIntentError(std::string_view typeName);
  const std::string& typeName() const { return typeName_; }

 private:
  std::string typeName_;
};

// The intent system's side of an intent run. Intent types are known by their
// type names, as the host application knows them.
//
// The widget host (and the extension's request loop) use it so:
//   IntentRunner runner(sink);                 // where finished runs go
//   runner.registerIntent<SkipNextIntent>();   // each intent type, once, before any run
//   runner.declarations();                     // names, titles, descriptions to announce
//   runner.run("SkipNextIntent", completion);  // on a tap; throws UnknownIntentError
// `run` makes a fresh intent and calls its `perform`; once that completes (on
// the main thread) the sink gets the type name, then `completion` the result.
// Registration takes no lock, so it must be over before runs start on other threads.
class IntentRunner {
 public:
  // What an intent type shows: its name and its type-level texts.
  struct Declaration {
    std::string_view typeName;
    LocalizedStringResource title;
    IntentDescription description;
    bool operator==(const Declaration&) const = default;
  };

  explicit IntentRunner(std::shared_ptr<IntentDeliverySink> sink);

  // Makes `Intent` runnable under `Intent::typeName`; a name registered twice is a logic_error.
  template <AppIntentType Intent>
  void registerIntent() {
    add(Declaration{Intent::typeName, Intent::title(), Intent::description()},
        [](IntentCompletion completion) { Intent{}.perform(std::move(completion)); });
  }

  // True when an intent is registered under `typeName`.
  bool knows(std::string_view typeName) const;
  // The registered intents, in registration order.
  std::vector<Declaration> declarations() const;

  // Runs a fresh intent of that type; throws UnknownIntentError, running nothing, for an unknown
  // name.
  void run(std::string_view typeName, IntentCompletion completion) const;

 private:
  using Perform = std::function<void(IntentCompletion)>;
  struct Entry {
    Declaration declaration;
    Perform perform;
  };

  void add(Declaration declaration, Perform perform);
  const Entry* find(std::string_view typeName) const;

  std::shared_ptr<IntentDeliverySink> sink_;
  std::vector<Entry> entries_;
};

std::ostream& operator<<(std::ostream& out, const IntentRunner::Declaration& declaration);

}  // namespace platform
