#pragma once

class Project;

// Marks a project busy with a long pass (calculation, summary, distribution
// list) for a scope. The progress window lets input through while a pass
// runs, so a second pass could otherwise start inside the first; it finds
// the project busy and does not run. All on the user-interface thread.
class LongPassGuard
{
public:
    explicit LongPassGuard(const Project& project);
    ~LongPassGuard();
    LongPassGuard(const LongPassGuard&) = delete;
    LongPassGuard& operator=(const LongPassGuard&) = delete;

    // False when another pass already held the project.
    bool acquired() const { return m_acquired; }

    static bool isBusy(const Project& project);

private:
    const Project& m_project;
    bool m_acquired;
};
