#include "view/EditGate.h"

EditRefusal EditGate(const EditConditions& c, EditNeeds needs)
{
    if (!c.hasFile)
        return EditRefusal::NoFile;
    if (c.readOnly)
        return EditRefusal::ReadOnly;
    if (needs.named && !c.named)
        return EditRefusal::NameLost;
    // Nor while the selection is being saved or searched: the saved file would get some bytes
    // from before a change and some from after it, a hit would be checked against bytes
    // changed under it.
    if (c.jobRunning)
        return EditRefusal::JobRunning;
    if (needs.byte && c.empty)
        return EditRefusal::Empty;
    return EditRefusal::None;
}
