/*
 * Answers lookups by number from one registered set of tables, held as a bare pointer, so the set
 * must outlive the lookups and the pointers they return. Strings fall back to a built-in table and
 * so resolve even before a set is registered; the other kinds of resource have no fallback and
 * give null. Message templates are filled in by a separate single pass over the format.
 */
#include "platform/Resources.h"

#include <algorithm>

namespace {

const ResourceSet* g_resources = nullptr;

// The framework's own strings: English, as the framework ships them.
constexpr StringResource kFrameworkStrings[] = {
    {AFX_IDS_OPENFILE, "Open"},
    {AFX_IDS_ALLFILTER, "All Files (*.*)"},
    {AFX_IDS_UNTITLED, "Untitled"},
    {AFX_IDS_UNNAMED_FILE, "an unnamed file"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {AFX_IDP_FAILED_TO_CREATE_DOC, "Failed to create empty document."},
    {AFX_IDP_PARSE_INT, "Please enter an integer."},
    {AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2."},
    {AFX_IDP_PARSE_STRING_SIZE, "Please enter no more than %1 characters."},
    {AFX_IDP_PROFILE_NOT_READ, "the settings file %1 is neither a regular file nor a link to one: "
                               "starting with the default settings, which this run will not save"},
    {AFX_IDP_PROFILE_NOT_WRITTEN, "%1 is neither a regular file nor a link to one: the settings of "
                                  "this run are not saved"},
    {AFX_IDP_TOO_FEW_DESCRIPTORS, "too few file descriptors: the limit is %1, at least %2 are needed "
                                  "(raise it with ulimit -n)"},
};

// A linear search in which the first matching entry wins. The result points into the table's
// storage, not to a copy.
template <class Table>
auto FindById(const Table& table, UINT id) -> decltype(&*table.begin())
{
    auto it = std::find_if(table.begin(), table.end(), [id](const auto& e) { return e.id == id; });
    return it == table.end() ? nullptr : &*it;
}

const StringResource* FindString(UINT id)
{
    if (g_resources) {
        // A program entry hides the framework's entry of the same number, even if its text is
        // empty.
        if (auto* s = FindById(g_resources->strings, id))
            return s;
    }
    // The span is a temporary, but the pointer refers to the static array behind it and stays
    // valid.
    return FindById(std::span<const StringResource>(kFrameworkStrings), id);
}

}  // namespace

void AfxSetResources(const ResourceSet* resources)
{
    g_resources = resources;
}

const ResourceSet* AfxGetResources()
{
    return g_resources;
}

QString AfxLoadString(UINT id)
{
    const StringResource* s = FindString(id);
    return s ? QString::fromUtf8(s->text) : QString();
}

// Tells a missing string from one whose text is empty, which AfxLoadString alone cannot.
bool AfxHasString(UINT id)
{
    return FindString(id) != nullptr;
}

const MenuResource* AfxFindMenu(UINT id)
{
    return g_resources ? FindById(g_resources->menus, id) : nullptr;
}

const AcceleratorTableResource* AfxFindAccelerators(UINT id)
{
    return g_resources ? FindById(g_resources->accelerators, id) : nullptr;
}

const ToolbarResource* AfxFindToolbar(UINT id)
{
    if (!g_resources)
        return nullptr;
    auto* t = FindById(g_resources->toolbars, id);
    // The null test must come before the member's address is taken.
    return t ? &t->toolbar : nullptr;
}

const DialogResource* AfxFindDialog(UINT id)
{
    return g_resources ? FindById(g_resources->dialogs, id) : nullptr;
}

QString AfxFormatString(const QString& format, const QString& arg1, const QString& arg2)
{
    // Not QString::arg: a path may itself contain "%2".
    QString out;
    out.reserve(format.size() + arg1.size() + arg2.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        // Inserted text is never scanned again: "%1 of %2" with "a%2" and "b" gives "a%2 of b".
        // Any other '%', as in "%3" or at the very end, is copied as it stands.
        if (format[i] == u'%' && i + 1 < format.size() && (format[i + 1] == u'1' || format[i + 1] == u'2')) {
            out += format[i + 1] == u'1' ? arg1 : arg2;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}
