#!/usr/bin/env bash
# Reads every #include of src/ and checks that it points down the layers:
#   core -> pages -> formats -> display -> commands -> platform -> editor, cli
# A file may include its own folder and the folders below it, nothing above or beside it, and
# only platform/ and editor/ may include a desktop or media library's headers.
# Usage: tools/check-layers.sh [SRC]   (exit 1 and one line per fault when a rule is broken)
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}

declare -A rank=([core]=0 [pages]=1 [formats]=2 [display]=3 [commands]=4 [platform]=5 [editor]=6 [cli]=6)
outside='^(gtk|gdk|gdk-pixbuf|glib|GL|libav[a-z]*|libswscale|webp|png|freetype|fontconfig)/|^ft2build\.h$'
faults=0

while IFS= read -r file; do
    rel=${file#"$src"/}
    folder=${rel%%/*}
    if [[ -z ${rank[$folder]+set} ]]; then
        echo "$rel: folder $folder is not a layer"
        faults=$((faults + 1))
        continue
    fi
    while IFS= read -r line; do
        if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^/\"]+)/ ]]; then
            to=${BASH_REMATCH[1]}
            if [[ -z ${rank[$to]+set} ]]; then
                echo "$rel: includes $to/, which is not a layer"
                faults=$((faults + 1))
            elif [[ $to != "$folder" ]] && ((rank[$to] >= rank[$folder])); then
                echo "$rel: includes $to/, which is not below $folder/"
                faults=$((faults + 1))
            fi
        elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
            header=${BASH_REMATCH[1]}
            if [[ $header =~ $outside && $folder != platform && $folder != editor ]]; then
                echo "$rel: includes <$header>, which only platform/ and editor/ may use"
                faults=$((faults + 1))
            fi
        fi
    done <"$file"
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if ((faults > 0)); then
    echo "$faults include(s) break the layers"
    exit 1
fi
echo "every include of $src points down the layers"
