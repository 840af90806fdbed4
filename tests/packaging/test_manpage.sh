#!/usr/bin/env bash
# The installed manual pages, English and Russian, render at 80 columns without a single groff
# warning and have every section a user looks for; man finds the Russian page for a Russian
# reader, and it names every option, key, file, variable and figure the English page names.
. "$(dirname "$0")/common.sh"
need man man-db

install_into "$scratch/root"
man_dir=$scratch/root/usr/share/man
english=$man_dir/man1/tolvane.1.gz
russian=$man_dir/ru/man1/tolvane.1.gz
[ -f "$russian" ] || fail "the Russian page is not installed as share/man/ru/man1/tolvane.1.gz"

# check_page PAGE SECTION...: renders PAGE and checks it has each SECTION.
check_page() {
  local page=$1
  shift
  # man can leave troff writing to stderr after it has returned, so wait for the pipe to close.
  local warnings
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page failed: $warnings"
  [ -z "$warnings" ] || { printf '%s\n' "$warnings" >&2; fail "man --warnings reported the lines above for $page"; }
  local text
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  local section
  for section in "$@"; do
    # A here-string, not a pipe: grep -q leaves at its first match, and a writer still feeding a
    # large page into the pipe would die of SIGPIPE, which pipefail calls a failure.
    grep -qx "$section" <<<"$text" || fail "$page has no $section section"
  done
  local line
  while IFS= read -r line; do
    [ ${#line} -le 80 ] || fail "a line of $page is wider than 80 columns: $line"
  done <<<"$text"
}
check_page "$english" NAME SYNOPSIS DESCRIPTION OPTIONS KEYS MENUS "EXCLUSIVE ACCESS" FILES ENVIRONMENT "EXIT STATUS"
check_page "$russian" ИМЯ ОБЗОР ОПИСАНИЕ ПАРАМЕТРЫ КЛАВИШИ МЕНЮ "МОНОПОЛЬНЫЙ ДОСТУП" ФАЙЛЫ ОКРУЖЕНИЕ "СОСТОЯНИЕ ВЫХОДА"
# Both pages describe themselves to whatis and apropos.
grep -qx '       tolvane - правка байтов двоичного файла на месте' <<<"$(MANWIDTH=80 man -l "$russian" 2>/dev/null)" ||
  fail "the Russian page's NAME line is not 'tolvane - <description>'"

# man -L ru picks the Russian page, and without a language the English one stays the default.
found=$(MANPATH=$man_dir man -L ru -w tolvane) || fail "man -L ru finds no page"
[ "$found" = "$russian" ] || fail "man -L ru tolvane shows $found"
found=$(MANPATH=$man_dir LANGUAGE= LC_ALL=C.UTF-8 man -w tolvane) || fail "man finds no page"
[ "$found" = "$english" ] || fail "man tolvane shows $found"

# What no translation changes: options, keys, variables, signals, paths, references to other
# pages and figures, each read from the page as man shows it (header and footer aside).
tokens() {
  MANWIDTH=1000 man --nh --nj -l "$1" 2>/dev/null | sed '1d;$d' | grep -oE \
    -e '(^|[[:space:][(«“])--?[a-z][a-z-]*' -e '\b(Ctrl|Shift)\+[A-Za-z0-9]+' -e '\bF[0-9]+\b' \
    -e '\b(Esc|Tab|Enter)\b' -e '\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\b' -e '\bSIG[A-Z]+\b' \
    -e '(~|\$[A-Z_]+)?/[][A-Za-z0-9.%_/-]+' -e '\b[a-z]+\([0-9]\)' -e '\b[0-9]+([.^][0-9]+)*\b' |
    sed -E 's/^[[:space:][(«“]+//; s/\.$//' | sort -u
}
tokens "$english" >"$scratch/english.tokens"
tokens "$russian" >"$scratch/russian.tokens"
[ -s "$scratch/english.tokens" ] || fail "no option, key or figure read from the English page"
if ! diff -u "$scratch/english.tokens" "$scratch/russian.tokens" >"$scratch/tokens.diff"; then
  cat "$scratch/tokens.diff" >&2
  fail "the Russian page does not say the same as the English one (- English only, + Russian only)"
fi
echo "manual pages ok"
