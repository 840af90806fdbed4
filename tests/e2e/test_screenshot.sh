# The page as a real X server shows it: Latin and Windows-1251 Cyrillic text in HEX. The caret's
# rectangles, found where the screen changes as it blinks, must stand on the text columns of the
# line layout: byte k's digits at column 10 + 3k, its character at column 60 + k (16 bytes a line).
# The screenshot is kept for a person to look at, and it is the README's picture of the window.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_x

FILE=$E2E_TMP/cyrillic.txt
python3 - "$FILE" <<'EOF'
import sys
text = ("Tolvane shows Latin and Кириллица (CP1251) side by side. "
        "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ абвгдеёжзийклмнопрстуфхцчшщъыьэюя 0123456789 "
        "The quick brown fox jumps over the lazy dog. "
        "Съешь же ещё этих мягких французских булок, да выпей чаю.")
open(sys.argv[1], "wb").write(text.encode("cp1251"))
EOF

e2e_start_app "$FILE"
WIN=$(e2e_find_window "cyrillic.txt - Tolvane")
e2e_focus "$WIN"
read -r -a GEOMETRY <<<"$(e2e_geometry "$WIN")"

# Shots of the window until the caret has blinked twice in the same place. The caret is the only
# thing that changes on its own, so where two shots differ is the caret's rectangle; asking for
# the same rectangle twice keeps a key press that the program had not yet handled (the caret
# moving) from passing for a blink. Of the two shots the darker there shows the caret on.
# Prints "x y width height on-shot", x and y within the window.
caret_rect()
{
    local tag=$1 i prev cur rect last='' on
    local crop="${GEOMETRY[2]}x${GEOMETRY[3]}+${GEOMETRY[0]}+${GEOMETRY[1]}"
    prev=$E2E_TMP/$tag-0.png
    import -window root -crop "$crop" +repage "$prev"
    for ((i = 1; i <= 60; i++)); do
        cur=$E2E_TMP/$tag-$i.png
        import -window root -crop "$crop" +repage "$cur"
        if [ "$(compare -metric AE "$prev" "$cur" null: 2>&1 || true)" != 0 ]; then
            rect=$(convert "$prev" "$cur" -compose difference -composite -trim -format '%X %Y %w %h' info:)
            rect=${rect//+/}
            if [ "$rect" = "$last" ]; then
                read -r x y w h <<<"$rect"
                on=$cur
                if [ "$(convert "$prev" "$cur" -crop "${w}x${h}+$x+$y" -format '%[fx:mean] ' info: |
                    awk '{ print ($1 < $2) ? "prev" : "cur" }')" = prev ]; then
                    on=$prev
                fi
                echo "$rect $on"
                return 0
            fi
            last=$rect
        fi
        prev=$cur
        sleep 0.05
    done
    e2e_fail "$tag: the caret did not blink in place in 60 shots: no caret on the screen"
}

R=$(caret_rect numeric-0)
read -r X0 Y0 W0 H0 ON0 <<<"$R"
cp "$ON0" "$ARTIFACTS/$E2E_NAME-window.png"
e2e_key Right
R=$(caret_rect numeric-1)
read -r X1 Y1 W1 H1 _ <<<"$R"
e2e_key Tab
R=$(caret_rect character-1)
read -r X2 Y2 W2 H2 ON2 <<<"$R"
cp "$ON2" "$ARTIFACTS/$E2E_NAME-character-pane.png"
e2e_note "carets: numeric byte 0 at $X0,$Y0 ${W0}x$H0; byte 1 at $X1,$Y1 ${W1}x$H1; character 1 at $X2,$Y2 ${W2}x$H2"

python3 - "$X0" "$Y0" "$W0" "$H0" "$X1" "$Y1" "$W1" "$H1" "$X2" "$Y2" "$W2" "$H2" <<'EOF' || e2e_fail "caret geometry"
import sys
x0, y0, w0, h0, x1, y1, w1, h1, x2, y2, w2, h2 = map(int, sys.argv[1:])
column = (x1 - x0) / 3           # one byte further: three columns (two digits and a space)
errors = []
if column < 4:
    errors.append(f"Right moved the caret by {x1 - x0} px, not by three text columns")
left = x0 - 10 * column           # the page's column 0
checks = [
    ("numeric caret width (2 columns)", w0, 2 * column),
    ("numeric caret width after Right", w1, 2 * column),
    ("character caret width (1 column)", w2, column),
    ("character caret x (column 61)", x2, left + 61 * column),
    ("line height", h0, 16), ("line height after Right", h1, 16), ("line height in the character pane", h2, 16),
    ("caret stays on the first line", y1, y0), ("character caret on the first line", y2, y0),
]
for name, got, want in checks:
    if abs(got - want) > 0.5:
        errors.append(f"{name}: {got}, expected {want:g}")
if errors:
    sys.exit("\n".join(errors))
EOF
e2e_note "passed; look at $ARTIFACTS/$E2E_NAME-window.png"
