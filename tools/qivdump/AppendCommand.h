#pragma once
// qivdump append, and the text notation and catalog opening its verbs share.
#include "storage/CatalogState.h"

#include <string>
#include <vector>

namespace qivdump {

// Splits a put argument at unescaped "|" and turns each part into 1252.
bool ParseTexts(const std::string& arg, std::vector<std::string>& texts, std::string& error);
// Opens DIR/NAME for a verb that writes it; false after the message.
bool OpenForWriting(qiv::CatalogState& st, const std::string& dir, const std::string& name);
// Each line read from inputFd the next entry of DIR/NAME: 0, or 1 after
// the message.
int Append(const std::string& dir, const std::string& name, int inputFd);

}  // namespace qivdump
