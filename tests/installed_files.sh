#!/usr/bin/env bash
# The install as a desktop sees it: exactly the listed files under DESTDIR, a valid desktop
# entry and AppStream metainfo, manual pages without formatting warnings that describe every
# option of --help, the DMDF MIME type, the icons' sizes and the converter's bash completion.
# Usage: installed_files.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/support/check.sh"

root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1
rc=$?
check "cmake --install into DESTDIR exits 0" '[[ $rc -eq 0 ]]' || cat "$work/install.log"
(cd "$root" && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort >"$work/installed"
grep -v '^#' "$source/packaging/install-manifest.txt" >"$work/expected"
check "DESTDIR holds exactly the files of packaging/install-manifest.txt" \
    'diff "$work/expected" "$work/installed" >"$work/diff"' || cat "$work/diff"
share=$root/usr/share

for entry in "$share"/applications/*.desktop; do
    check "desktop-file-validate $(basename "$entry")" 'desktop-file-validate "$entry"'
done
for meta in "$share"/metainfo/*.xml; do
    check "appstreamcli validate $(basename "$meta")" 'appstreamcli validate --no-net "$meta" >"$work/as" 2>&1' ||
        cat "$work/as"
done

# Manual pages: no formatting warnings, and every option of the program's --help.
for program in lumagrid lumagrid-convert; do
    page=$share/man/man1/$program.1.gz
    check "man --warnings $program.1 is clean" \
        'man --warnings -l "$page" >/dev/null 2>"$work/warn" && [[ ! -s "$work/warn" ]]' || cat "$work/warn"
    # The options the page describes: its ".B --name" and ".BI --name VALUE" lines.
    zcat "$page" | sed -n 's/^\.B[IR]* \(\\-\\-[a-z\\-]*\).*/\1/p' | tr -d '\\' >"$work/described"
    for option in $(env -u DISPLAY "$root/usr/bin/$program" --help | grep -o '^  --[a-z-]*'); do
        check "$program.1 describes $option" 'grep -qx -- "$option" "$work/described"'
    done
done

# The DMDF MIME type: by its name and by its magic.
mkdir -p "$work/mime/packages"
cp "$share"/mime/packages/*.xml "$work/mime/packages/"
check "update-mime-database reads the MIME package without a word" \
    'XDG_DATA_DIRS=$work update-mime-database "$work/mime" >"$work/mime.log" 2>&1 && [[ ! -s "$work/mime.log" ]]' || cat "$work/mime.log"
check "*.dmdf is application/x-font-dmdf" 'grep -q "^50:application/x-font-dmdf:\*\.dmdf$" "$work/mime/globs2"'
check "the magic FPDMDFNT at offset 0 is application/x-font-dmdf" \
    'grep -aq "application/x-font-dmdf" "$work/mime/magic" && grep -aq "^>0=.\{0,2\}FPDMDFNT" "$work/mime/magic"'

# The desktop entry offers every ending of the reader table under the type a file manager
# gives it (the MIME database's, where it knows the ending), and nothing else.
entry=$(ls "$share"/applications/*.desktop)
offered=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d' | LC_ALL=C sort)
wanted=$(sed -n 's/^ *{"\([a-z0-9]*\)", "[^"]*", "\([^"]*\)",.*/\1 \2/p' "$source/src/commands/readers.h" |
    while read -r ending type; do
        known=$(cat /usr/share/mime/globs2 "$work/mime/globs2" 2>/dev/null | sed -n "s/^[0-9]*:\([^:]*\):\*\.$ending\$/\1/p" | head -1)
        echo "${known:-$type}"
    done | LC_ALL=C sort -u)
check "the desktop entry offers the type of every ending the readers take" \
    '[[ -n $wanted && $offered == "$wanted" ]]' || diff <(echo "$wanted") <(echo "$offered")

# Each PNG icon has the size of its folder (PNG: width and height at bytes 16 to 23).
for png in "$share"/icons/hicolor/*x*/apps/lumagrid.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    side=${size%x*}
    check "icon $size is a $side x $side PNG" \
        '[[ $(od -An -tx1 -j16 -N8 "$png" | tr -d " \n") == $(printf "%08x%08x" "$side" "$side") ]]'
done

# bash completion: options, and the words of an option's value, from the program's --help.
completion=/usr/share/bash-completion/bash_completion
if [[ -r $completion ]]; then
    complete_line() {  # the words typed so far; the last is completed
        PATH=$root/usr/bin:$PATH bash -c '
            source "$1" && source "$2" || exit 1
            shift 2
            COMP_WORDS=("$@") COMP_CWORD=$(($# - 1)) COMP_LINE="$*" COMP_POINT=${#COMP_LINE}
            _lumagrid_convert lumagrid-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
            printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort' \
            complete "$completion" "$share/bash-completion/completions/lumagrid-convert" "$@"
    }
    options=$(env -u DISPLAY "$root/usr/bin/lumagrid-convert" --help | grep -o '^  --[a-z-]*' | tr -d ' ' |
              LC_ALL=C sort)
    check "completion offers every option of --help" '[[ $(complete_line lumagrid-convert --) == "$options" ]]'
    # The words of --to run over two lines of the help.
    check "completion of --to offers the formats" \
        '[[ $(complete_line lumagrid-convert --to "" | tr "\n" " ") == *"gif-preview "*"pgm "*"txt "* ]]'
    check "completion of --to dmdf offers the three font formats" \
        '[[ $(complete_line lumagrid-convert --to dmdf | tr "\n" " ") == "dmdf-font dmdf-frames dmdf-sheet " ]]'
    check "completion of --dither=s offers stucki" '[[ $(complete_line lumagrid-convert --dither=s) == stucki ]]'
    check "completion of a number offers nothing" '[[ -z $(complete_line lumagrid-convert --size "") ]]'
    touch "$work/pic.png"
    check "completion of a path offers files" '[[ $(cd "$work" && complete_line lumagrid-convert pi) == pic.png ]]'
else
    echo "FAIL bash-completion is not installed ($completion)"
    failures=$((failures + 1))
fi

finish_checks
