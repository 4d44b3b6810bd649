#pragma once

// The instruction text and prompt layout of text generation, shared by the
// on-device generation of pellix and the application's cloud providers.

#include <string>
#include <string_view>

namespace pellix {

// The session's instructions: six lines joined by line feeds.
inline constexpr std::string_view kGenerationInstructions =
    "You are assisting inside Vantrel Orra Studio.\n"
    "Write for researchers, graduate students, and practitioners.\n"
    "Use cautious methodological language. Never turn association into causation.\n"
    "Do not invent sample details, p-values, themes, quotes, or diagnostics.\n"
    "Name evidence limits clearly. Prefer concise, editable prose over long explanation.\n"
    "If the provided context is insufficient, say what is missing instead of filling gaps.";

// The task on-device generation uses when the request's task is empty.
inline constexpr std::string_view kDefaultGenerationTask = "Draft cautious mixed methods support text.";

// The text sent to the model, from trimmed parts; the context section is left
// out when the context is empty.
inline std::string generationPrompt(std::string_view task, std::string_view prompt, std::string_view context) {
  std::string text = "Task:\n";
  text += task;
  text += "\n\nUser request:\n";
  text += prompt;
  if (!context.empty()) {
    text += "\n\nVantrel workspace context:\n";
    text += context;
  }
  return text;
}

} // namespace pellix
