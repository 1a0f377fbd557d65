#pragma once

#include <QString>

// Which programs the helper serves, the application's copy of the helper
// installer's rule: a regular executable file that only root may change, in
// folders that only root may change. A root-owned sticky folder such as
// /tmp counts, as nobody else can move or replace root's entries in it.
namespace AdminClientRule {

// Why the program at path may not be a client; empty when it may.
QString refusal(const QString& path);

}  // namespace AdminClientRule
