#!/usr/bin/env bash
# Checks the source tree: the core stays free of GUI code, and every C++ file
# follows .clang-format. Exits non-zero with the offending files listed.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

# The core links Qt Core only; a Qt Gui or Qt Widgets header, or one of ours
# from src/gui, src/print or src/charts, does not belong there.
gui_include='^\s*#\s*include\s*[<"](Qt(Gui|Widgets|PrintSupport|Charts|Svg)/|Q(Widget|Application|Dialog|MessageBox|Action|Menu|Color|Font|Painter|Image|Pixmap|Icon|GuiApplication|Window|TableView|AbstractItemView|Printer)\b|gui/|print/|charts/)'
if offending=$(grep -rnE "$gui_include" src/core); then
  echo "GUI includes under src/core:"; echo "$offending"; status=1
fi

if command -v clang-format >/dev/null; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
  if ! clang-format --dry-run -Werror "${files[@]}" 2>/tmp/clang-format.$$; then
    echo "Not formatted by .clang-format:"; grep -oE '^[^ :]+\.(cpp|h):[0-9]+' /tmp/clang-format.$$ | cut -d: -f1 | sort -u; status=1
  fi
  rm -f /tmp/clang-format.$$
else
  echo "clang-format is missing (scripts/setup.sh installs it)"; status=1
fi
exit $status
