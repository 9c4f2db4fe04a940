# bash completion for lumagrid-convert. Options, which of them take a value, and the words
# of a value all come from the program's own --help, so they are the installed program's.

# OPTION's help with its continuation lines joined: "VALUE the help ..." when it takes a
# value (value names are capitals), "the help ..." for a flag, nothing for no option.
_lumagrid_convert_option_help() {
    "$1" --help 2>/dev/null | awk -v option="$2" '
        /^  --/ { on = ($1 == option); if (on) { sub(/^  --[a-z-]+ +/, ""); printf "%s ", $0 }; next }
        on && /^    / { sub(/^ +/, ""); printf "%s ", $0; next }
        { on = 0 }'
}

_lumagrid_convert() {
    local cur prev words cword
    _init_completion -s || return
    if [[ $prev =~ ^--[a-z-]+$ ]]; then
        local help
        help=$(_lumagrid_convert_option_help "$1" "$prev")
        if [[ $help =~ ^[A-Z] ]]; then
            # The words listed as "a | b | c"; a number or a size is the user's own.
            local choices
            choices=$(grep -o '[a-z0-9-]\+\( | [a-z0-9-]\+\)\+' <<<"$help" | head -n 1 | tr -d '|')
            COMPREPLY=($(compgen -W "$choices" -- "$cur"))
            return
        fi
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '$(_parse_help "$1")' -- "$cur"))
        return
    fi
    _filedir
}
complete -F _lumagrid_convert lumagrid-convert
