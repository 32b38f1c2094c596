/*
 * Makes and places an export's working file: the constructor clears dead leftovers in the
 * destination's folder and creates the hidden file, moveIntoPlace renames it over the destination,
 * and error texts are rewritten to name the destination.
 */
#include "engine/delivery/UnfinishedFiles.h"

namespace orv {

namespace fs = std::filesystem;

// The destination is made absolute, so for a bare "out.mov" parent_path is the current folder and
// not empty.
UnfinishedFile::UnfinishedFile(const fs::path& destination) : destination_(fs::absolute(destination)) {
    OwnedFiles::removeLeftovers(destination_.parent_path());
    file_.emplace(OwnedFile::beside(destination_));
}

void UnfinishedFile::moveIntoPlace() { file_->moveOver(destination_); }

std::string UnfinishedFile::shownAsDestination(std::string message) const {
    const std::string working = path().filename().string(), shown = destination_.filename().string();
    if (working.empty()) return message;
    // The next search starts after the inserted name, so a shown name that contains the working
    // name is not replaced over and over.
    for (std::size_t at = message.find(working); at != std::string::npos; at = message.find(working, at + shown.size()))
        message.replace(at, working.size(), shown);
    return message;
}

std::string notWritten(const fs::path& file, const std::system_error& error) {
    std::string text = "\"";
    text += file.filename().string();
    text += "\" could not be written: ";
    text += error.code().message();
    text += '.';
    return text;
}

}  // namespace orv
