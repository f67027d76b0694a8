#!/usr/bin/env bash
# Collects the licence texts of everything compiled into Quorvel from the packages it comes from (the
# Dear ImGui and SDL sources that scripts/setup.sh keeps, Debian's copyright files, the npm packages) into
# data/licenses/, as plain text with line feeds. The About window shows these files; they are committed, so
# run this again after a dependency changed and review the difference before committing it.
#
# DBIP-LICENSE is the database package's own file and is kept as it is; Quorvel's own text is LICENSE at
# the root.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly ROOT
HOME=${HOME:-$(getent passwd "$(id -u)" | cut -d : -f 6)}
readonly CACHE=${QUORVEL_CACHE:-$HOME/.cache/quorvel}
readonly OUT=$ROOT/data/licenses

version_of() { sed -n "s/^readonly $1=//p" "$ROOT/scripts/setup.sh"; }
IMGUI_DIR=$CACHE/imgui-$(version_of IMGUI_VERSION)
SDL_LICENCES=$CACHE/sdl3-$(version_of SDL_VERSION)/share/licenses/SDL3
readonly IMGUI_DIR SDL_LICENCES
readonly SDL_COPYRIGHT=$SDL_LICENCES/debian-copyright
readonly NODE=$ROOT/node_modules
readonly DOC=/usr/share/doc
readonly COMMON=/usr/share/common-licenses

die() {
    printf 'collect-licences: %s\n' "$*" >&2
    exit 1
}

for input in "$IMGUI_DIR/LICENSE.txt" "$SDL_LICENCES/LICENSE.txt" "$SDL_COPYRIGHT" "$SDL_LICENCES/wayland-protocols" \
    "$DOC/nlohmann-json3-dev/copyright" "$DOC/nlohmann-json3-dev/README.md.gz" "$DOC/libmimalloc-dev/copyright" \
    "$DOC/libfmt-dev/copyright" "$DOC/libstb-dev/copyright" "$DOC/fonts-roboto-unhinted/copyright" \
    "$COMMON/Apache-2.0" "$COMMON/CC0-1.0" "$NODE/@fortawesome/fontawesome-free/LICENSE.txt" \
    "$NODE/flag-icons/LICENSE"; do
    [[ -e $input ]] || die "'$input' is missing: run scripts/setup.sh first"
done

# Line feeds only, no blanks at line ends, no empty lines at the end, one final line feed.
plain() {
    sed -e 's/\r$//' -e 's/[[:space:]]*$//' | sed -e ':a' -e '/^\n*$/{$d;N;ba' -e '}'
}

# The text of a "License: <name>" paragraph of a machine-readable Debian copyright file, as plain text: the
# common indentation removed and the "." lines made empty. A stand-alone licence paragraph wins over a text
# given inside a Files paragraph, which may be a single file's own notice.
dep5_text() {
    awk -v name="$2" '
        function keep(    i, line, text) {
            text = ""
            for (i = 1; i <= count; i++) {
                line = lines[i]
                if (line ~ /^[ \t]*\.$/)
                    line = ""
                else
                    line = substr(line, indent + 1)
                text = text line "\n"
            }
            if (standalone && stood == "")
                stood = text
            else if (first == "")
                first = text
            reading = 0
        }
        reading && /^[ \t]/ {
            lines[++count] = $0
            if ($0 !~ /^[ \t]*\.?$/) {
                match($0, /^[ \t]*/)
                if (indent == 0 || RLENGTH < indent)
                    indent = RLENGTH
            }
            next
        }
        reading { keep() }
        $0 == "License: " name { reading = 1; count = 0; indent = 0; standalone = (previous == "") }
        { previous = $0 }
        END {
            if (reading)
                keep()
            printf "%s", (stood != "" ? stood : first)
        }
    ' "$1"
}

# The copyright holders of the paragraph whose Files field names the pattern, one per line.
dep5_holders() {
    awk -v pattern="$2" '
        BEGIN { RS = ""; FS = "\n" }
        {
            files = " "; holders = ""; field = ""
            for (i = 1; i <= NF; i++) {
                value = $i
                if ($i ~ /^[A-Za-z-]+:/) {
                    field = substr($i, 1, index($i, ":") - 1)
                    value = substr($i, index($i, ":") + 1)
                }
                gsub(/^[ \t]+|[ \t]+$/, "", value)
                if (field == "Files")
                    files = files value " "
                else if (field == "Copyright" && value != "")
                    holders = holders "Copyright " value "\n"
            }
            if (index(files, " " pattern " ")) {
                printf "%s", holders
                exit
            }
        }
    ' "$1"
}

# A section of a text that gathers several licences: a title line, then the body.
section() {
    printf '\n\n%s\n\n' "$1"
}

need() {
    local text
    text=$(cat)
    [[ -n $text ]] || die "nothing found for $1"
    printf '%s\n' "$text"
}

write() {
    plain > "$OUT/$1"
    printf 'collect-licences: %s (%s bytes)\n' "$1" "$(wc -c < "$OUT/$1")"
}

mkdir -p "$OUT"

plain < "$IMGUI_DIR/LICENSE.txt" | write IMGUI-LICENSE
plain < "$SDL_LICENCES/LICENSE.txt" | write SDL-LICENSE

{
    echo "SDL carries code from other projects. These are the parts compiled into Quorvel, with their authors"
    echo "and licences as SDL's Debian copyright file gives them."
    section "HIDAPI (src/hidapi), used under the BSD 3-Clause licence, one of its three licences"
    dep5_holders "$SDL_COPYRIGHT" 'src/hidapi/*' | need "SDL's HIDAPI"
    section "yuv2rgb (src/video/yuv2rgb), BSD 3-Clause licence"
    dep5_holders "$SDL_COPYRIGHT" 'src/video/yuv2rgb/*' | need "SDL's yuv2rgb"
    echo
    dep5_text "$SDL_COPYRIGHT" BSD-3-clause | need "the BSD 3-Clause licence"
    # Debian counts the XSETTINGS client under SDL's own files; its header carries the X11 licence below.
    section "XSETTINGS client (src/video/x11/xsettings-client.c and .h), X11 licence"
    echo "Copyright 2001, 2007 Red Hat, Inc."
    echo "Copyright 2024 Igalia S.L."
    echo
    dep5_text "$SDL_COPYRIGHT" MIT-open-group | need "the X11 licence"
    section "EDID parser (src/video/x11/edid.h and edid-parse.c), MIT licence"
    dep5_holders "$SDL_COPYRIGHT" 'src/video/x11/edid.h' | need "SDL's EDID parser"
    echo
    dep5_text "$SDL_COPYRIGHT" Expat | need "the MIT licence"
    section "Software YUV conversion (src/render/SDL_yuv_sw.c)"
    dep5_holders "$SDL_COPYRIGHT" 'src/render/SDL_yuv_sw.c' | need "SDL's YUV conversion"
    echo
    dep5_text "$SDL_COPYRIGHT" BrownUn_UnCalifornia_ErikCorry | need "the YUV conversion's licence"
    section "Sorting (src/stdlib/SDL_qsort.c)"
    dep5_holders "$SDL_COPYRIGHT" 'src/stdlib/SDL_qsort.c' | need "SDL's sorting"
    echo
    dep5_text "$SDL_COPYRIGHT" Gareth_McCaughan | need "the sorting's licence"
} | write SDL-BUNDLED-LICENSES

# Every protocol file carries its copyright and licence in a <copyright> element; files with the same
# element are listed together.
{
    echo "SDL's Wayland support is generated from these protocol files. Each carries its own copyright and"
    echo "licence: the MIT licence, or for some the X11 licence."
    declare -A seen=()
    declare -a order=()
    declare -A names=() blocks=()
    for file in "$SDL_LICENCES"/wayland-protocols/*.xml; do
        block=$(awk '/<copyright>/ { inside = 1; next } /<\/copyright>/ { exit } inside' "$file" |
            sed -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&quot;/"/g' -e "s/&apos;/'/g" -e 's/&amp;/\&/g' |
            awk '{ lines[NR] = $0; if ($0 ~ /[^ \t]/) { match($0, /^[ \t]*/); if (indent == "" || RLENGTH < indent) indent = RLENGTH } }
                 END { for (i = 1; i <= NR; i++) print substr(lines[i], indent + 1) }' | plain)
        [[ -n $block ]] || die "no licence in $file"
        key=$(printf '%s' "$block" | sha256sum | cut -d ' ' -f 1)
        if [[ -z ${seen[$key]:-} ]]; then
            seen[$key]=1
            order+=("$key")
            blocks[$key]=$block
            names[$key]=$(basename "$file")
        else
            names[$key]+=", $(basename "$file")"
        fi
    done
    for key in "${order[@]}"; do
        section "${names[$key]}"
        printf '%s\n' "${blocks[$key]}"
    done
} | write SDL-WAYLAND-PROTOCOLS-LICENSES

readonly JSON_COPYRIGHT=$DOC/nlohmann-json3-dev/copyright
{
    dep5_holders "$JSON_COPYRIGHT" '*' | need "JSON for Modern C++"
    echo
    dep5_text "$JSON_COPYRIGHT" Expat | need "JSON's MIT licence"
} | write NLOHMANN-JSON-LICENSE

{
    echo "JSON for Modern C++ contains code from other projects; its README says:"
    echo
    # The notices after the library's own licence, up to the next heading, with the Markdown links as text.
    zcat "$DOC/nlohmann-json3-dev/README.md.gz" |
        sed -n '/^## License/,/^## /p' | sed -n '/^\* \* \*$/,/^## /p' | sed -e '1d' -e '$d' |
        sed -E -e 's/\[([^]]*)\]\([^)]*\)/\1/g' -e 's/&copy;/©/g' -e 's/ \(see above\)//' | sed '/./,$!d' | fold -s -w 100 | plain |
        need "the notices of JSON's bundled code"
    section "MIT License (the UTF-8 decoder and the Grisu2 algorithm)"
    dep5_holders "$JSON_COPYRIGHT" include/nlohmann/detail/output/serializer.hpp | need "the UTF-8 decoder"
    dep5_holders "$JSON_COPYRIGHT" include/nlohmann/detail/conversions/to_chars.hpp | need "Grisu2"
    echo
    dep5_text "$JSON_COPYRIGHT" Expat
    section "CC0 1.0 Universal (Hedley)"
    plain < "$COMMON/CC0-1.0"
    section "Apache License 2.0 (Abseil)"
    plain < "$COMMON/Apache-2.0"
} | write NLOHMANN-JSON-BUNDLED-LICENSES

readonly MIMALLOC_COPYRIGHT=$DOC/libmimalloc-dev/copyright
{
    dep5_holders "$MIMALLOC_COPYRIGHT" '*' | need mimalloc
    echo
    dep5_text "$MIMALLOC_COPYRIGHT" MIT | need "mimalloc's licence"
} | write MIMALLOC-LICENSE

readonly FMT_COPYRIGHT=$DOC/libfmt-dev/copyright
{
    dep5_holders "$FMT_COPYRIGHT" '*' | need fmt
    echo
    dep5_text "$FMT_COPYRIGHT" 'Expat with embedded exception' | need "fmt's licence"
} | write FMT-LICENSE

readonly STB_COPYRIGHT=$DOC/libstb-dev/copyright
{
    dep5_holders "$STB_COPYRIGHT" '*' | need stb
    echo
    echo "stb is in the public domain or under the MIT License, at your choice."
    section "Public domain"
    dep5_text "$STB_COPYRIGHT" public-domain | need "stb's public domain dedication"
    section "MIT License"
    dep5_text "$STB_COPYRIGHT" Expat | need "stb's MIT licence"
} | write STB-LICENSE

{
    dep5_holders "$DOC/fonts-roboto-unhinted/copyright" '*' | need Roboto
    echo
    plain < "$COMMON/Apache-2.0"
} | write ROBOTO-LICENSE

plain < "$NODE/@fortawesome/fontawesome-free/LICENSE.txt" | write FONTAWESOME-LICENSE
plain < "$NODE/flag-icons/LICENSE" | write FLAG-ICONS-LICENSE

if ! cmp -s "$NODE/@ip-location-db/dbip-country/DBIP-LICENSE" "$OUT/DBIP-LICENSE"; then
    echo "collect-licences: DBIP-LICENSE differs from the database package's: compare them" >&2
fi
