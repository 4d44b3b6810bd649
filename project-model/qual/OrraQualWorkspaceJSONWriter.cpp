// Encoding of "qual/workspace.json" through the streaming writer, from the
// records' field lists, so a workspace of tens of thousands of coded answers
// never passes through a JSON DOM.

#include "project-model/qual/OrraQualWorkspace.hpp"

#include "VantrelCore/support/RecordStream.hpp"

namespace orra::OrraQualWorkspaceJSON {

namespace {

// A generous guess of the encoded size, so the buffer grows once or not at all.
std::size_t estimatedSize(const OrraQualWorkspace& workspace) {
    std::size_t size = 4096;
    for (const auto& code : workspace.codes) size += 200 + code.name.size() + code.definition.size();
    for (const auto& theme : workspace.themes)
        size += 200 + theme.name.size() + theme.memo.size() + 50 * theme.codeIDs.size();
    for (const auto& a : workspace.applications)
        size += 320 + a.response.variableName.size() + a.memo.size() + (a.excerpt ? a.excerpt->size() + 20 : 0);
    for (const auto& q : workspace.quotes)
        size += 360 + q.response.variableName.size() + q.text.size() + q.memo.size() +
                50 * (q.codeIDs.size() + q.themeIDs.size());
    return size;
}

} // namespace

std::string encode(const OrraQualWorkspace& workspace) {
    vantrel::JSONWriter w;
    w.reserve(estimatedSize(workspace));
    vantrel::json::writeRecord(w, workspace);
    return w.take();
}

} // namespace orra::OrraQualWorkspaceJSON
