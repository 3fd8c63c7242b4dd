# elvish completion for vorn. Load it with: eval (vorn completion elvish | slurp)
use builtin

set edit:completion:arg-completer[vorn] = {|@words|
    fn cand {|text desc|
        edit:complex-candidate $text &display=$text' '$desc
    }
    var next = [
        &'vorn,session'='vorn__session'
        &'vorn,issue'='vorn__issue'
        &'vorn,draft'='vorn__draft'
        &'vorn,bot'='vorn__bot'
        &'vorn,browser'='vorn__browser'
        &'vorn,video'='vorn__video'
        &'vorn,image'='vorn__image'
        &'vorn,share'='vorn__share'
        &'vorn,machine'='vorn__machine'
        &'vorn,server'='vorn__server'
        &'vorn,login'='vorn__login'
        &'vorn,logout'='vorn__logout'
        &'vorn,update'='vorn__update'
        &'vorn,skill'='vorn__skill'
        &'vorn,completion'='vorn__completion'
        &'vorn,upload'='vorn__upload'
        &'vorn,new'='vorn__new'
        &'vorn,ls'='vorn__ls'
        &'vorn,send'='vorn__send'
        &'vorn,setup'='vorn__setup'
        &'vorn,serve'='vorn__serve'
        &'vorn,service'='vorn__service'
        &'vorn,tunnel'='vorn__tunnel'
        &'vorn__session,new'='vorn__session__new'
        &'vorn__session,ls'='vorn__session__ls'
        &'vorn__session,send'='vorn__session__send'
        &'vorn__session,rename'='vorn__session__rename'
        &'vorn__session,model'='vorn__session__model'
        &'vorn__session,stop'='vorn__session__stop'
        &'vorn__session,settle'='vorn__session__settle'
        &'vorn__session,unsettle'='vorn__session__unsettle'
        &'vorn__session,set-aside'='vorn__session__set-aside'
        &'vorn__session,unset-aside'='vorn__session__unset-aside'
        &'vorn__session,detach'='vorn__session__detach'
        &'vorn__session,attach'='vorn__session__attach'
        &'vorn__session,merge-card'='vorn__session__merge-card'
        &'vorn__session,issue-card'='vorn__session__issue-card'
        &'vorn__session,need'='vorn__session__need'
        &'vorn__session,react'='vorn__session__react'
        &'vorn__issue,link'='vorn__issue__link'
        &'vorn__issue,unlink'='vorn__issue__unlink'
        &'vorn__draft,new'='vorn__draft__new'
        &'vorn__draft,ls'='vorn__draft__ls'
        &'vorn__draft,rm'='vorn__draft__rm'
        &'vorn__draft,start'='vorn__draft__start'
        &'vorn__bot,new'='vorn__bot__new'
        &'vorn__bot,ls'='vorn__bot__ls'
        &'vorn__bot,send'='vorn__bot__send'
        &'vorn__bot,rename'='vorn__bot__rename'
        &'vorn__bot,rm'='vorn__bot__rm'
        &'vorn__bot,routine'='vorn__bot__routine'
        &'vorn__bot__routine,add'='vorn__bot__routine__add'
        &'vorn__bot__routine,ls'='vorn__bot__routine__ls'
        &'vorn__bot__routine,pause'='vorn__bot__routine__pause'
        &'vorn__bot__routine,resume'='vorn__bot__routine__resume'
        &'vorn__bot__routine,rm'='vorn__bot__routine__rm'
        &'vorn__bot__routine,run'='vorn__bot__routine__run'
        &'vorn__video,add'='vorn__video__add'
        &'vorn__image,add'='vorn__image__add'
        &'vorn__share,start'='vorn__share__start'
        &'vorn__share,stop'='vorn__share__stop'
        &'vorn__share,ls'='vorn__share__ls'
        &'vorn__machine,add'='vorn__machine__add'
        &'vorn__machine,ls'='vorn__machine__ls'
        &'vorn__machine,rm'='vorn__machine__rm'
        &'vorn__machine,rename'='vorn__machine__rename'
        &'vorn__machine,connect'='vorn__machine__connect'
        &'vorn__machine,disconnect'='vorn__machine__disconnect'
        &'vorn__machine,share'='vorn__machine__share'
        &'vorn__server,install'='vorn__server__install'
        &'vorn__server,start'='vorn__server__start'
        &'vorn__server,run'='vorn__server__run'
        &'vorn__server,stop'='vorn__server__stop'
        &'vorn__server,status'='vorn__server__status'
        &'vorn__server,tunnel'='vorn__server__tunnel'
        &'vorn__server,pair'='vorn__server__pair'
        &'vorn__skill,install'='vorn__skill__install'
        &'vorn__service,start'='vorn__service__start'
        &'vorn__service,status'='vorn__service__status'
        &'vorn__service,uninstall'='vorn__service__uninstall'
        &'vorn__service,tunnel'='vorn__service__tunnel'
    ]
    var takes-value = [
        &'vorn,--machine'=$true
        &'vorn__session,--machine'=$true
        &'vorn__session__new,--project'=$true
        &'vorn__session__new,--model'=$true
        &'vorn__session__new,--effort'=$true
        &'vorn__session__new,--harness'=$true
        &'vorn__session__new,--base'=$true
        &'vorn__session__new,--title'=$true
        &'vorn__session__new,--issue'=$true
        &'vorn__session__new,--machine'=$true
        &'vorn__session__ls,--project'=$true
        &'vorn__session__ls,--machine'=$true
        &'vorn__session__send,--machine'=$true
        &'vorn__session__rename,--machine'=$true
        &'vorn__session__model,--effort'=$true
        &'vorn__session__model,--machine'=$true
        &'vorn__session__stop,--machine'=$true
        &'vorn__session__settle,--machine'=$true
        &'vorn__session__unsettle,--machine'=$true
        &'vorn__session__set-aside,--machine'=$true
        &'vorn__session__unset-aside,--machine'=$true
        &'vorn__session__detach,--machine'=$true
        &'vorn__session__attach,--bot'=$true
        &'vorn__session__attach,--machine'=$true
        &'vorn__session__merge-card,--machine'=$true
        &'vorn__session__issue-card,--machine'=$true
        &'vorn__session__need,--machine'=$true
        &'vorn__session__react,--machine'=$true
        &'vorn__issue,--machine'=$true
        &'vorn__issue__link,--session'=$true
        &'vorn__issue__link,--title'=$true
        &'vorn__issue__link,--url'=$true
        &'vorn__issue__link,--machine'=$true
        &'vorn__issue__unlink,--session'=$true
        &'vorn__issue__unlink,--title'=$true
        &'vorn__issue__unlink,--url'=$true
        &'vorn__issue__unlink,--machine'=$true
        &'vorn__draft,--machine'=$true
        &'vorn__draft__new,--project'=$true
        &'vorn__draft__new,--model'=$true
        &'vorn__draft__new,--effort'=$true
        &'vorn__draft__new,--harness'=$true
        &'vorn__draft__new,--base'=$true
        &'vorn__draft__new,--machine'=$true
        &'vorn__draft__ls,--project'=$true
        &'vorn__draft__ls,--machine'=$true
        &'vorn__draft__rm,--machine'=$true
        &'vorn__draft__start,--machine'=$true
        &'vorn__bot,--machine'=$true
        &'vorn__bot__new,--shape'=$true
        &'vorn__bot__new,--colour'=$true
        &'vorn__bot__new,--machine'=$true
        &'vorn__bot__ls,--machine'=$true
        &'vorn__bot__send,--machine'=$true
        &'vorn__bot__rename,--machine'=$true
        &'vorn__bot__rm,--machine'=$true
        &'vorn__bot__routine,--machine'=$true
        &'vorn__bot__routine__add,--every'=$true
        &'vorn__bot__routine__add,--at'=$true
        &'vorn__bot__routine__add,--days'=$true
        &'vorn__bot__routine__add,--check'=$true
        &'vorn__bot__routine__add,--bot'=$true
        &'vorn__bot__routine__add,--machine'=$true
        &'vorn__bot__routine__ls,--bot'=$true
        &'vorn__bot__routine__ls,--machine'=$true
        &'vorn__bot__routine__pause,--machine'=$true
        &'vorn__bot__routine__resume,--machine'=$true
        &'vorn__bot__routine__rm,--machine'=$true
        &'vorn__bot__routine__run,--machine'=$true
        &'vorn__browser,--session'=$true
        &'vorn__browser,--selector'=$true
        &'vorn__browser,-s'=$true
        &'vorn__browser,--name'=$true
        &'vorn__browser,--url'=$true
        &'vorn__browser,--text'=$true
        &'vorn__browser,--load'=$true
        &'vorn__browser,--machine'=$true
        &'vorn__video,--machine'=$true
        &'vorn__video__add,--session'=$true
        &'vorn__video__add,--machine'=$true
        &'vorn__image,--machine'=$true
        &'vorn__image__add,--session'=$true
        &'vorn__image__add,--machine'=$true
        &'vorn__share,--session'=$true
        &'vorn__share,--machine'=$true
        &'vorn__share__start,--machine'=$true
        &'vorn__share__start,--session'=$true
        &'vorn__share__stop,--machine'=$true
        &'vorn__share__stop,--session'=$true
        &'vorn__share__ls,--project'=$true
        &'vorn__share__ls,--machine'=$true
        &'vorn__share__ls,--session'=$true
        &'vorn__machine,--machine'=$true
        &'vorn__machine__add,--token-file'=$true
        &'vorn__machine__add,--machine'=$true
        &'vorn__machine__ls,--machine'=$true
        &'vorn__machine__rm,--machine'=$true
        &'vorn__machine__rename,--machine'=$true
        &'vorn__machine__connect,--machine'=$true
        &'vorn__machine__disconnect,--machine'=$true
        &'vorn__machine__share,--machine'=$true
        &'vorn__server,--machine'=$true
        &'vorn__server__install,--tools'=$true
        &'vorn__server__install,--machine'=$true
        &'vorn__server__start,--machine'=$true
        &'vorn__server__run,--machine'=$true
        &'vorn__server__stop,--machine'=$true
        &'vorn__server__status,--machine'=$true
        &'vorn__server__tunnel,--machine'=$true
        &'vorn__server__pair,--machine'=$true
        &'vorn__login,--machine'=$true
        &'vorn__logout,--machine'=$true
        &'vorn__update,--channel'=$true
        &'vorn__update,--machine'=$true
        &'vorn__skill,--machine'=$true
        &'vorn__skill__install,--machine'=$true
        &'vorn__completion,--machine'=$true
        &'vorn__upload,--machine'=$true
        &'vorn__new,--project'=$true
        &'vorn__new,--model'=$true
        &'vorn__new,--effort'=$true
        &'vorn__new,--harness'=$true
        &'vorn__new,--base'=$true
        &'vorn__new,--title'=$true
        &'vorn__new,--issue'=$true
        &'vorn__new,--machine'=$true
        &'vorn__ls,--project'=$true
        &'vorn__ls,--machine'=$true
        &'vorn__send,--machine'=$true
        &'vorn__setup,--tools'=$true
        &'vorn__setup,--machine'=$true
        &'vorn__serve,--machine'=$true
        &'vorn__service,--machine'=$true
        &'vorn__service__start,--machine'=$true
        &'vorn__service__status,--machine'=$true
        &'vorn__service__uninstall,--machine'=$true
        &'vorn__service__tunnel,--machine'=$true
        &'vorn__tunnel,--port'=$true
        &'vorn__tunnel,--machine'=$true
    ]
    # Find the command being typed from the words before the one under the cursor.
    var at = 'vorn'
    var skip = $false
    for word $words[1..-1] {
        var key = $at','$word
        if $skip {
            set skip = $false
        } elif (has-key $next $key) {
            set at = $next[$key]
        } elif (has-key $takes-value $key) {
            set skip = $true
        }
    }
    var completions = [
        &'vorn'= {
            cand 'session' 'Start, list and message sessions, and settle or rename them'
            cand 'issue' 'Tag a session with the issue its work is against'
            cand 'draft' 'Save tasks for later, list them, and start or remove them'
            cand 'bot' 'Make, list, message, rename and delete bots'
            cand 'browser' 'Drive this session''s browser: open pages, read them, click and type'
            cand 'video' 'Put a video where this session''s chat plays it'
            cand 'image' 'Put a screenshot where this session''s chat shows it'
            cand 'share' 'Publish one of this session''s dev servers as a public link, list the live ones, or stop one'
            cand 'machine' 'The machines this one reaches: add, list, rename, connect, remove'
            cand 'server' 'This machine''s Vorn server: install, start, stop, run in the foreground'
            cand 'login' 'Link this machine''s Vorn server to an org at vorn.dev'
            cand 'logout' 'Unlink this machine''s Vorn server from its org'
            cand 'update' 'Upgrade this binary to the newest release'
            cand 'skill' 'Manage the skill that documents this CLI'
            cand 'completion' 'Print a completion script for a shell: bash, zsh, fish, elvish or powershell'
            cand 'upload' ''
            cand 'new' ''
            cand 'ls' ''
            cand 'send' ''
            cand 'setup' ''
            cand 'serve' ''
            cand 'service' ''
            cand 'tunnel' ''
            cand 'help' 'Print this message or the help of the given subcommand(s)'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
            cand '-V' 'Print version'
            cand '--version' 'Print version'
        }
        &'vorn__session'= {
            cand 'new' 'Start a new session working on a prompt'
            cand 'ls' 'List sessions'
            cand 'send' 'Send a message into a session that already exists'
            cand 'rename' 'Rename a session. Its title stays yours: no generated one replaces it'
            cand 'model' 'Switch a session''s model or effort, like its composer''s model picker. Takes effect from its next turn, without stopping one that is running. Without a model or --effort, prints what it runs on'
            cand 'stop' 'Stop the turn a session is running, like its Stop button'
            cand 'settle' 'Settle a finished session: it stops, and leaves the active list'
            cand 'unsettle' 'Bring a settled session back to the active list'
            cand 'set-aside' 'Sink a session to the bottom of the sidebar: started, not wanted now'
            cand 'unset-aside' 'Take a session out of set-aside'
            cand 'detach' 'Take a task out of the session that started it, like the sidebar''s Detach from parent: it stands on its own in the sidebar, shown even if it ran hidden, and reports back to nobody. `attach` hands it to a bot'
            cand 'attach' 'Hand a task to a bot, like the sidebar''s Attach to bot: it leaves the sidebar for the bot''s Tasks, the bot is told where it stands, and its reports go to the bot after every turn. Detach undoes it'
            cand 'merge-card' 'Post a card in this session''s chat for a task''s open pull request, so the user can merge it from the chat'
            cand 'issue-card' 'Post a card in this session''s chat showing GitHub issues, one or several. The user opens each in Vorn, or presses Work on it, which tells you to start on that issue'
            cand 'need' 'Say in one line what a stalled task needs from the user, for the "Waiting on you" card in this bot''s chat. Cleared when the task moves; no text clears it now'
            cand 'react' 'React to the user''s newest message in this bot''s chat instead of replying: 👍 got it, 👀 looking into it, ✅ done, 🎉 celebrate, ❤️ thanks, 😂 funny, 😢 sorry to hear. End the turn with no text after it'
            cand 'help' 'Print this message or the help of the given subcommand(s)'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__session__new'= {
            cand '--project' 'Repo to run in. Defaults to the calling session''s project, or the git repo of the current directory. With --no-worktree, any folder; `~` is the home folder of the machine that runs it'
            cand '--no-worktree' 'Run in the project folder as it is, with no worktree or branch: the repo''s own checkout, or a folder that is no repo. For work that changes no repo, such as setting up a machine or research'
            cand '--model' 'A model alias the harness knows, like opus or sonnet on claude_code. Defaults to the calling session''s model'
            cand '--effort' 'low, medium, high, xhigh, max or ultra. Defaults to the calling session''s effort, then the model''s own'
            cand '--harness' 'Which agent runs it: claude_code, codex, pi, fx, grok or opencode'
            cand '--base' 'Base the new session''s worktree on existing work: a session id, a branch, or any git ref. A branch is worked on by its own name, fetched first; a session or other ref gets a branch of its own. Committed work only. Defaults to origin/<default>'
            cand '--title' 'The session''s title. Without it one is generated from the prompt'
            cand '--issue' 'The issue this work is against, like ZEM-53. Repeat for several'
            cand '--fast' 'Run at the agent''s faster tier, which costs more usage. Defaults to the calling session''s setting when the agent is the same'
            cand '--hidden' 'Keep the session out of the sidebar. It shows only in the calling session''s crew, where the user can still open it or show it in the sidebar. Needs a calling session'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__session__ls'= {
            cand '--all' 'Every project, not just this one'
            cand '--json' 'One JSON array, for reading with a program'
            cand '--project' 'Repo to list. Defaults to the calling session''s project, or the git repo of the current directory'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__session__send'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__session__rename'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__session__model'= {
            cand '--effort' 'low, medium, high, xhigh, max or ultra, where the model has it. Without it the session keeps its level if the new model has it, else takes the model''s own'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__session__stop'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__session__settle'= {
            cand '--delete-worktree' 'Delete its worktree and branch too, whatever they hold — uncommitted and unpushed work included. Without it the worktree stays'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__session__unsettle'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__session__set-aside'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__session__unset-aside'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__session__detach'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__session__attach'= {
            cand '--bot' 'The bot, by name or id, as `vorn bot ls` prints it'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__session__merge-card'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__session__issue-card'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__session__need'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__session__react'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__issue'= {
            cand 'link' 'Tag a session with one or more issues'
            cand 'unlink' 'Remove issues from a session. The issues themselves are untouched'
            cand 'help' 'Print this message or the help of the given subcommand(s)'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__issue__link'= {
            cand '--session' 'The session to tag, as printed by `vorn session ls`. Defaults to the session running this command'
            cand '--title' 'The issue''s title, so the tag reads as more than an identifier'
            cand '--url' 'The issue''s web address, so the tag becomes a link'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__issue__unlink'= {
            cand '--session' 'The session to tag, as printed by `vorn session ls`. Defaults to the session running this command'
            cand '--title' 'The issue''s title, so the tag reads as more than an identifier'
            cand '--url' 'The issue''s web address, so the tag becomes a link'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__draft'= {
            cand 'new' 'Save a task for the user to start later. Nothing runs until it starts'
            cand 'ls' 'List saved drafts'
            cand 'rm' 'Delete a draft'
            cand 'start' 'Start a draft as a session. It leaves the draft list'
            cand 'help' 'Print this message or the help of the given subcommand(s)'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__draft__new'= {
            cand '--project' 'Repo it will run in. Defaults to the calling session''s project, or the git repo of the current directory'
            cand '--model' 'A model alias the harness knows. Defaults to the calling session''s'
            cand '--effort' 'low, medium, high, xhigh, max or ultra'
            cand '--harness' 'claude_code, codex, pi, fx, grok or opencode'
            cand '--fast' 'Run at the agent''s faster tier once started'
            cand '--base' 'Base its worktree on existing work once started: a session id, a branch, or any git ref. Committed work only'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__draft__ls'= {
            cand '--json' 'One JSON array, for reading with a program'
            cand '--project' 'Only this repo''s drafts. Defaults to every draft'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__draft__rm'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__draft__start'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__bot'= {
            cand 'new' 'Make a bot: one long-lived chat with instructions and memory of its own'
            cand 'ls' 'List bots: each one''s chat, role, whether it is working, and its open tasks'
            cand 'send' 'Message a bot. It lands in the bot''s chat; with --ask its answer comes back to you'
            cand 'rename' 'Rename a bot'
            cand 'rm' 'Delete a bot: its chat is settled and its folder deleted'
            cand 'routine' 'Scheduled checks a bot runs on itself, which the user can see and stop'
            cand 'help' 'Print this message or the help of the given subcommand(s)'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__bot__new'= {
            cand '--shape' 'Its face: round, organic, boxy, capsule, nub, cloud, hexagon, sun or triangle. Picked at random without it'
            cand '--colour' 'Its colour: red, orange, amber, green, teal, blue, purple, pink, or a hue in degrees. Picked at random without it'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__bot__ls'= {
            cand '--json' 'One JSON array, for reading with a program'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__bot__send'= {
            cand '--ask' 'Wants an answer: Vorn passes the bot''s reply back to your chat when its turn ends. Without it nothing comes back on its own'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__bot__rename'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__bot__rm'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__bot__routine'= {
            cand 'add' 'Make a routine: a prompt Vorn sends this bot on a schedule. The user sees it under Routines in the bot''s More tab and can turn it off or delete it'
            cand 'ls' 'List this bot''s routines, with next run and last result'
            cand 'pause' 'Stop a routine running until it is resumed'
            cand 'resume' 'Start a paused routine again, counting from now'
            cand 'rm' 'Delete a routine'
            cand 'run' 'Run a routine on the next tick, whatever its schedule, to try it'
            cand 'help' 'Print this message or the help of the given subcommand(s)'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__bot__routine__add'= {
            cand '--every' 'Run every interval: 30m, 2h, 1d. At least 5m'
            cand '--at' 'Run at a local time: 09:00, 9am, 5:30pm'
            cand '--days' 'With --at: weekdays, weekends, daily, or mon,wed,fri. Daily without it'
            cand '--check' 'A shell command run in the bot''s folder first. You are woken only when its output differs from the last run, so print only what matters, and nothing that changes every time (no timestamps)'
            cand '--bot' 'The bot''s name or id. The calling bot''s own without it'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__bot__routine__ls'= {
            cand '--bot' 'The bot''s name or id. The calling bot''s own without it, else all'
            cand '--json' 'One JSON array, for reading with a program'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__bot__routine__pause'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__bot__routine__resume'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__bot__routine__rm'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__bot__routine__run'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__browser'= {
            cand '--session' 'The session whose browser to drive. Defaults to the session running this command'
            cand '--json' 'Answer as JSON rather than text'
            cand '-i' 'snapshot: interactive elements only'
            cand '--interactive' 'snapshot: interactive elements only'
            cand '-c' 'snapshot: interactive elements and headings only'
            cand '--compact' 'snapshot: interactive elements and headings only'
            cand '-s' 'snapshot: only inside this selector'
            cand '--selector' 'snapshot: only inside this selector'
            cand '--name' 'find role: the accessible name'
            cand '--exact' 'find: match the whole string, not a part of it'
            cand '--url' 'wait: for the URL to contain this'
            cand '--text' 'wait: for this text to be on the page'
            cand '--load' 'wait: for the page to finish loading'
            cand '--full' 'screenshot: the whole document rather than the viewport'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__video'= {
            cand 'add' 'File a video on this machine for the chat, converting it to MP4 if it needs it, and print the path to put in your reply'
            cand 'help' 'Print this message or the help of the given subcommand(s)'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__video__add'= {
            cand '--session' 'The session whose chat it plays in. Defaults to the session running this command'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__image'= {
            cand 'add' 'File a PNG or JPEG on this machine for the chat, and print the path to put in your reply'
            cand 'help' 'Print this message or the help of the given subcommand(s)'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__image__add'= {
            cand '--session' 'The session whose chat shows it. Defaults to the session running this command'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__share'= {
            cand 'start' 'Publish a dev server and print its public link'
            cand 'stop' 'Take a link down'
            cand 'ls' 'List live links: this project''s, or every one with --all'
            cand 'help' 'Print this message or the help of the given subcommand(s)'
            cand '--session' 'The session whose dev servers these are. Defaults to the session running this command'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__share__start'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '--session' 'The session whose dev servers these are. Defaults to the session running this command'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__share__stop'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '--session' 'The session whose dev servers these are. Defaults to the session running this command'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__share__ls'= {
            cand '--all' 'Every project, not just this one'
            cand '--json' 'One JSON array, for reading with a program'
            cand '--project' 'Repo to list. Defaults to the calling session''s project, or the git repo of the current directory'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '--session' 'The session whose dev servers these are. Defaults to the session running this command'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__machine'= {
            cand 'add' 'Add a machine this one can reach. It connects before it is saved, and its name must be one no other machine has'
            cand 'ls' 'List the machines this one reaches and whether each answers'
            cand 'rm' 'Take a machine off the list, and its token with it. Its agents keep running there'
            cand 'rename' 'Rename a machine. An empty name puts back its host'
            cand 'connect' 'Connect to a machine, or try again now on one that failed. Waits for the attempt and says how it went'
            cand 'disconnect' 'Stop connecting to a machine. It stays on the list with its token, and its agents keep running there'
            cand 'share' 'Let whoever holds this machine''s token — your phone, another computer — reach every machine on its list through it, with no pairing of their own. Off until turned on'
            cand 'help' 'Print this message or the help of the given subcommand(s)'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__machine__add'= {
            cand '--token-file' 'For a ws:// address, a file holding the machine''s token. Without it the token is read from stdin. There is no flag taking the token itself: one typed there lands in shell history and in `ps`'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__machine__ls'= {
            cand '--json' 'One JSON array, for reading with a program'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__machine__rm'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__machine__rename'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__machine__connect'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__machine__disconnect'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__machine__share'= {
            cand 'on' ''
            cand 'off' ''
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__server'= {
            cand 'install' 'Install what this machine is missing to run Vorn, then start the server in the background'
            cand 'start' 'Run the server in the background, surviving logout and reboot. Only where the Vorn app is not installed'
            cand 'run' 'Run the server in this terminal. Only where the Vorn app is not installed'
            cand 'stop' 'Stop the server and remove it from the background'
            cand 'status' 'Show whether the server is running, and its tunnel address'
            cand 'tunnel' 'Keep a public address in front of the server, the same one across restarts, or take it down'
            cand 'pair' 'Show a QR code the Vorn iPhone app scans to add this server'
            cand 'help' 'Print this message or the help of the given subcommand(s)'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__server__install'= {
            cand '--tools' 'Install these without asking, which is how a run with no terminal installs anything: git, gh, claude_code, codex, pi, fx, grok, opencode, and on Linux browser and ffmpeg'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__server__start'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__server__run'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__server__stop'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__server__status'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__server__tunnel'= {
            cand 'on' ''
            cand 'off' ''
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__server__pair'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__login'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__logout'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__update'= {
            cand '--force' 'Install the newest release even when it is the one already running. Reinstalls a damaged binary; `VORN_VERSION=<tag>` downgrades'
            cand '--channel' 'Which releases to take: `beta` also takes stable ones. Defaults to the channel this binary came from, so a beta install stays on beta'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__skill'= {
            cand 'install' 'Write the skill to ~/.claude/skills/vorn/, ~/.codex/skills/vorn/ and ~/.agents/skills/vorn/, where Claude Code, Codex and pi find it'
            cand 'help' 'Print this message or the help of the given subcommand(s)'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__skill__install'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__completion'= {
            cand 'bash' ''
            cand 'elvish' ''
            cand 'fish' ''
            cand 'powershell' ''
            cand 'zsh' ''
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__upload'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__new'= {
            cand '--project' 'Repo to run in. Defaults to the calling session''s project, or the git repo of the current directory. With --no-worktree, any folder; `~` is the home folder of the machine that runs it'
            cand '--no-worktree' 'Run in the project folder as it is, with no worktree or branch: the repo''s own checkout, or a folder that is no repo. For work that changes no repo, such as setting up a machine or research'
            cand '--model' 'A model alias the harness knows, like opus or sonnet on claude_code. Defaults to the calling session''s model'
            cand '--effort' 'low, medium, high, xhigh, max or ultra. Defaults to the calling session''s effort, then the model''s own'
            cand '--harness' 'Which agent runs it: claude_code, codex, pi, fx, grok or opencode'
            cand '--base' 'Base the new session''s worktree on existing work: a session id, a branch, or any git ref. A branch is worked on by its own name, fetched first; a session or other ref gets a branch of its own. Committed work only. Defaults to origin/<default>'
            cand '--title' 'The session''s title. Without it one is generated from the prompt'
            cand '--issue' 'The issue this work is against, like ZEM-53. Repeat for several'
            cand '--fast' 'Run at the agent''s faster tier, which costs more usage. Defaults to the calling session''s setting when the agent is the same'
            cand '--hidden' 'Keep the session out of the sidebar. It shows only in the calling session''s crew, where the user can still open it or show it in the sidebar. Needs a calling session'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__ls'= {
            cand '--all' 'Every project, not just this one'
            cand '--json' 'One JSON array, for reading with a program'
            cand '--project' 'Repo to list. Defaults to the calling session''s project, or the git repo of the current directory'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__send'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__setup'= {
            cand '--tools' 'Install these without asking, which is how a run with no terminal installs anything: git, gh, claude_code, codex, pi, fx, grok, opencode, and on Linux browser and ffmpeg'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__serve'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__service'= {
            cand 'start' 'Run the server in the background, surviving logout and reboot'
            cand 'status' 'Show whether the server is running, and its tunnel address'
            cand 'uninstall' 'Stop the server and remove it from the background'
            cand 'tunnel' 'Keep a public address in front of the server, the same one across restarts, or take it down'
            cand 'help' 'Print this message or the help of the given subcommand(s)'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__service__start'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__service__status'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__service__uninstall'= {
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__service__tunnel'= {
            cand 'on' ''
            cand 'off' ''
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
        &'vorn__tunnel'= {
            cand '--port' 'The port vorn-serve listens on'
            cand '--machine' 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own'
            cand '-h' 'Print help'
            cand '--help' 'Print help'
        }
    ]
    $completions[$at]
}
