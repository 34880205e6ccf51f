/*
 * Copies a table's image into a memory stream and returns it rewound to the start. The read is
 * bracketed by BeginImageRead and EndImageRead, and the catch block ends it on failure too before
 * passing the exception on.
 */
#include "document/stored_image.h"

namespace qm::document {

container::TMemoryStream StoredImage(engine::TDataTable& table) {
    if (table.Exclusive() && !table.HoldingChanges())
        table.FlushTableFiles(false, true, true);
    table.BeginImageRead();
    container::TMemoryStream image;
    try {
        image.SetSize(static_cast<std::size_t>(table.ImageSize()));
        const std::int64_t read =
            table.ReadImageBytes(image.Bytes().data(), 0, static_cast<std::int64_t>(image.Size()));
        // Drops the unused tail when fewer bytes were read than ImageSize announced.
        image.SetSize(static_cast<std::size_t>(read));
    } catch (...) {
        table.EndImageRead();
        throw;
    }
    table.EndImageRead();
    image.SetPosition(0);
    return image;
}

}  // namespace qm::document
