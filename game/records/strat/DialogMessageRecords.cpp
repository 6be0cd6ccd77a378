// Record "StratGameDialogMessage": one queued notification of the strategic game.

#include "game/records/strat/RecordKeys.h"
#include "game/strat/core/StratGameDialogMessage.h"

using namespace reckey;

// Both directions share one list of keys: target is this message on a save and the local copy on a
// load. The body is stored as two strings, its key and its encoded text.
int StratGameDialogMessage::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    const bool loading = (flags & lsLoad) != 0;
    // bodyKeyCopy and bodyEncodedCopy are what the record writes, so they are taken from body
    // before the first key goes out.
    if (!loading && (flags & lsSave) && mask == lsmState) {
        bodyKeyCopy = body.GetKey();
        body.EncodeText();
        bodyEncodedCopy = body.encoded;
    }
    // Read into a copy: a message that fails to load stays as it was.
    StratGameDialogMessage loaded;
    StratGameDialogMessage& target = loading ? loaded : *this;
    RECORD_KEY(Open(flags, stream, "StratGameDialogMessage", fieldName));
    RECORD_KEY(Int(flags, stream, "bitvector", target.bitvector));
    RECORD_KEY(Str(flags, stream, "caption", target.caption));
    RECORD_KEY(Str(flags, stream, "bodyStringId", target.bodyKeyCopy));
    RECORD_KEY(Str(flags, stream, "bodyMimedString", target.bodyEncodedCopy));
    RECORD_KEY(Int(flags, stream, "geoPoint", target.geoPoint));
    RECORD_KEY(Str(flags, stream, "messageName", target.messageName));
    RECORD_KEY(Str(flags, stream, "flagName", target.flagName));
    RECORD_KEY(Int(flags, stream, "type", target.type));
    RECORD_KEY(Int(flags, stream, "param", target.param));
    RECORD_KEY(Close(flags, stream, "StratGameDialogMessage"));
    // Reached only when Close succeeded too. The key must build body first, since that assignment
    // replaces the whole object and would drop an encoded text set earlier; DecodeText then works
    // on the saved text.
    if (loading) {
        loaded.body = olk::CLocString(loaded.bodyKeyCopy);
        loaded.body.encoded = loaded.bodyEncodedCopy;
        loaded.body.DecodeText();
        *this = loaded;
    }
    return 0;
}
