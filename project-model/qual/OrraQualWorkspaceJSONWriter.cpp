// Encoding of "qual/workspace.json" through the streaming writer, key by key in
// sorted order, so a workspace of tens of thousands of coded answers never
// passes through a JSON DOM.

#include "project-model/qual/OrraQualWorkspace.hpp"

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSONWriter.hpp"

namespace orra::OrraQualWorkspaceJSON {

namespace {

using vantrel::JSONWriter;

void writeDate(JSONWriter& w, std::chrono::sys_seconds time) { w.value(vantrel::ISODate::text(time)); }

void writeUUIDs(JSONWriter& w, const std::vector<vantrel::UUID>& ids) {
    w.beginArray();
    for (const auto& id : ids) w.value(id.text());
    w.endArray();
}

void writeResponse(JSONWriter& w, const OrraQualResponseRef& response) {
    w.beginObject();
    w.key("rowIndex");
    w.value(response.rowIndex);
    w.key("variableName");
    w.value(response.variableName);
    w.endObject();
}

void write(JSONWriter& w, const OrraQualCode& code) {
    w.beginObject();
    w.key("createdAt");
    writeDate(w, code.createdAt);
    w.key("definition");
    w.value(code.definition);
    w.key("id");
    w.value(code.id.text());
    w.key("name");
    w.value(code.name);
    w.endObject();
}

void write(JSONWriter& w, const OrraQualTheme& theme) {
    w.beginObject();
    w.key("codeIDs");
    writeUUIDs(w, theme.codeIDs);
    w.key("createdAt");
    writeDate(w, theme.createdAt);
    w.key("id");
    w.value(theme.id.text());
    w.key("memo");
    w.value(theme.memo);
    w.key("name");
    w.value(theme.name);
    w.endObject();
}

void write(JSONWriter& w, const OrraQualCodeApplication& application) {
    w.beginObject();
    w.key("codeID");
    w.value(application.codeID.text());
    w.key("createdAt");
    writeDate(w, application.createdAt);
    if (application.excerpt) {
        w.key("excerpt");
        w.value(*application.excerpt);
    }
    w.key("id");
    w.value(application.id.text());
    w.key("memo");
    w.value(application.memo);
    w.key("response");
    writeResponse(w, application.response);
    w.endObject();
}

void write(JSONWriter& w, const OrraQualQuote& quote) {
    w.beginObject();
    w.key("codeIDs");
    writeUUIDs(w, quote.codeIDs);
    w.key("createdAt");
    writeDate(w, quote.createdAt);
    w.key("id");
    w.value(quote.id.text());
    w.key("memo");
    w.value(quote.memo);
    w.key("response");
    writeResponse(w, quote.response);
    w.key("text");
    w.value(quote.text);
    w.key("themeIDs");
    writeUUIDs(w, quote.themeIDs);
    w.endObject();
}

void write(JSONWriter& w, const OrraQualMemberCheck& check) {
    w.beginObject();
    w.key("date");
    w.value(check.date);
    w.key("feedback");
    w.value(check.feedback);
    w.key("finding");
    w.value(check.finding);
    w.key("id");
    w.value(check.id.text());
    w.key("outcome");
    w.value(check.outcome);
    w.endObject();
}

template <typename R> void writeList(JSONWriter& w, const std::vector<R>& records) {
    w.beginArray();
    for (const auto& record : records) write(w, record);
    w.endArray();
}

void write(JSONWriter& w, const OrraQualTrustworthinessRecord& record) {
    w.beginObject();
    w.key("limitationsNotes");
    w.value(record.limitationsNotes);
    w.key("memberChecks");
    writeList(w, record.memberChecks);
    w.key("negativeCaseNotes");
    w.value(record.negativeCaseNotes);
    w.key("reflexivityNotes");
    w.value(record.reflexivityNotes);
    w.endObject();
}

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
    JSONWriter w;
    w.reserve(estimatedSize(workspace));
    w.beginObject();
    w.key("applications");
    writeList(w, workspace.applications);
    w.key("codes");
    writeList(w, workspace.codes);
    w.key("formatVersion");
    w.value(workspace.formatVersion);
    w.key("quotes");
    writeList(w, workspace.quotes);
    if (workspace.selectedVariableName) {
        w.key("selectedVariableName");
        w.value(*workspace.selectedVariableName);
    }
    w.key("themes");
    writeList(w, workspace.themes);
    w.key("trustworthiness");
    write(w, workspace.trustworthiness);
    w.key("updatedAt");
    writeDate(w, workspace.updatedAt);
    w.endObject();
    return w.take();
}

} // namespace orra::OrraQualWorkspaceJSON
