#pragma once

#include "core/storage/table.h"

namespace qvr {

// Payer IDs are unique by rule only: the CARRIER index allows duplicates, and the user
// may knowingly create a second payer with an existing ID.
enum class NewPayerCheck { Ok, Blank, Exists };
// Looks the trimmed ID up in ID order; the table's index and current row are restored.
NewPayerCheck CheckNewPayerId(Table& payers, const QString& id);

// Starts a new payer row (insert state, not yet posted): CARRIER and NAME the trimmed
// ID, payer group 1. Posting is up to Payer Properties; cancelling leaves no row.
bool BeginNewPayer(Table& payers, const QString& id);

// The ID for a payer typed where a payer ID is expected but not on file: the typed text
// itself when free, otherwise the first free of text + "1", text + "2", ...; always
// within the CARRIER width, shortening the text to make room for the number.
QString UniquePayerId(Table& payers, const QString& typed);

// Starts the row for such a typed payer (insert state): CARRIER the unique ID, NAME the
// typed text, payer group 1. False for blank text or when the row cannot be started.
bool BeginTypedPayer(Table& payers, const QString& typed);

} // namespace qvr
