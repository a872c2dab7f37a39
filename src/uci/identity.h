// Engine identification: the name, version (or build date) and author credit, in the
// start-up form and in the form of the UCI "id" lines.
#pragma once

#include <string>

// "Halcyra <version> by <author>", or with uci_form the text that follows "id name ":
// "Halcyra <version>\nid author <author>".
std::string engine_identity(bool uci_form);

// The same text for a given version and compiler build date ("Mmm dd yyyy"); an empty
// version gives the date form "Halcyra <tag> yymmdd".
std::string identity_text(const std::string& version, const std::string& build_date, bool uci_form);
