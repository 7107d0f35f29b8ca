#pragma once

class Document;
class Project;

// The document of a project that a test opened by hand (without a
// workspace): made on first use, and gone with the project.
Document& documentOf(Project& project);
