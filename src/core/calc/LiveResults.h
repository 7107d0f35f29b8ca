#pragma once

class Document;
class Workspace;

// Results that follow the rows: while the project's option "修改后自动重算"
// is on, every step that inserts detail rows or changes their inputs computes
// those rows in the same step, by the calculation's own rules and for the
// document's duct category, so undo takes rows and results back together.
void installLiveResults(Document& document);
// The same for every document the workspace opens from now on.
void installLiveResults(Workspace& workspace);

// After a change of categories, match items, options or the duct category:
// every detail row computed anew, as one step "重新计算" (nothing while the
// option is off). Returns the rows without a match item.
int RecalculateAllRows(Document& document);

class Project;

// The detail rows marked as finding no match item (colour 18).
int CountUnmatchedRows(Project& project);
