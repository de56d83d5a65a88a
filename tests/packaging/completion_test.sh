#!/usr/bin/env bash
# Drives the bash completion of tolvi-cli as bash does on TAB: each case is a
# command line typed so far and the words the completion must offer for its
# last word. Arguments: the completion script and the folder of the built
# tolvi-cli (put first on PATH, so the completion reads that program's help).
set -uo pipefail
completion=$1
PATH=$2:$PATH
source /usr/share/bash-completion/bash_completion || { echo "bash-completion is not installed"; exit 1; }
source "$completion"

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
printf '[Ports]\r\n3=/dev/null\r\n12=%s/none\r\n[Update]\r\nServer=x\r\n' "$data" >"$data/app.txt"
export HOME=$data XDG_DATA_HOME=$data/share

# The words offered for the last word of the line, sorted, one line.
offered()
{
    local line=$1
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tolvi_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

failures=0
check()
{
    local name=$1 line=$2 wanted=$3 got
    got=$(offered "$line")
    if [[ $got != "$wanted" ]]; then
        printf 'FAIL %s: "%s" offered [%s], wanted [%s]\n' "$name" "$line" "$got" "$wanted"
        failures=$((failures + 1))
    fi
}

#     name                         line typed so far                                    words offered
check commands                     "tolvi-cli sch"                                      "schedule"
check scheduleSubcommands          "tolvi-cli schedule "                                "load save set show start stop"
check archiveSubcommands           "tolvi-cli archive "                                 "export list push"
check subcommandAfterOptionValue   "tolvi-cli --port 7 archive e"                       "export"
check nothingAfterSubcommand       "tolvi-cli archive list "                            ""
check commandWithoutSubcommands    "tolvi-cli download "                                ""
check alarmOwnOptionsOnly          "tolvi-cli alarm set --d"                            "--data-dir --demo --drive --duration"
check switchesOwnOptionsOnly       "tolvi-cli switches --s"                             "--save-all"
check downloadOwnOptionsOnly       "tolvi-cli download --n"                             "--new"
check daysValues                   "tolvi-cli schedule set --days w"                    "wed weekdays weekend"
check pumpValues                   "tolvi-cli pump-valve set --pump "                   "always never timed"
check enabledValues                "tolvi-cli alarm set --enabled "                     "off on"
check driveValues                  "tolvi-cli alarm set --drive "                       "high low"
check formatValues                 "tolvi-cli download --format by-"                    "by-concentration by-date by-schedule"
check sepValues                    "tolvi-cli download --sep s"                         "semicolon space"
check freeValueOffersNothing       "tolvi-cli download --to "                           ""
check portsOfTheGivenDataFolder    "tolvi-cli --data-dir $data --port 1"                "12"
check portsOfTheUserDataFolder     "tolvi-cli --port 3"                                 ""
check networkPort                  "tolvi-cli --port n"                                 "net://"

mkdir -p "$data/share/Karvex/Tolvi" && cp "$data/app.txt" "$data/share/Karvex/Tolvi/app.txt"
check portsOfTheUserDataFolderSet  "tolvi-cli --port 3"                                 "3"

if ((failures > 0)); then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases passed"
