# bash completion for lumagrid-convert. Options, which of them take a value, and the words
# of a value all come from the program's own --help, so they are the installed program's.

# The help text after OPTION's name, when OPTION takes a value: "VALUE  the help".
_lumagrid_convert_value_help() {
    "$1" --help 2>/dev/null | sed -n "s/^  $2 \([A-Z][^ ]*\)/\1/p" | head -n 1
}

_lumagrid_convert() {
    local cur prev words cword
    _init_completion -s || return
    if [[ $prev =~ ^--[a-z-]+$ ]]; then
        local help
        help=$(_lumagrid_convert_value_help "$1" "$prev")
        if [[ -n $help ]]; then
            # Words listed as "a | b | c"; a number or a size is the user's own.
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
