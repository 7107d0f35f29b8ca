#pragma once

// The application-wide switches of page "常规": they start with these values
// each time the program starts, keep what the options dialog sets and are
// written to the settings when the program ends.
struct AppSwitches
{
    bool registerExtension = false; // "启动时关联 .Vlt 工程文件"
    bool autoCreateNew = true;      // "启动时自动新建空文档"
    bool autoCalculate = true;      // "自动计算、汇总"
};
