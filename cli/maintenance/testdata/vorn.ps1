# PowerShell completion for vorn. Load it with: vorn completion powershell | Out-String | Invoke-Expression
using namespace System.Management.Automation
using namespace System.Management.Automation.Language

Register-ArgumentCompleter -Native -CommandName 'vorn' -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)

    $next = @{
        'vorn,session' = 'vorn__session'
        'vorn,issue' = 'vorn__issue'
        'vorn,draft' = 'vorn__draft'
        'vorn,bot' = 'vorn__bot'
        'vorn,browser' = 'vorn__browser'
        'vorn,video' = 'vorn__video'
        'vorn,image' = 'vorn__image'
        'vorn,share' = 'vorn__share'
        'vorn,machine' = 'vorn__machine'
        'vorn,server' = 'vorn__server'
        'vorn,login' = 'vorn__login'
        'vorn,logout' = 'vorn__logout'
        'vorn,update' = 'vorn__update'
        'vorn,skill' = 'vorn__skill'
        'vorn,completion' = 'vorn__completion'
        'vorn,upload' = 'vorn__upload'
        'vorn,new' = 'vorn__new'
        'vorn,ls' = 'vorn__ls'
        'vorn,send' = 'vorn__send'
        'vorn,setup' = 'vorn__setup'
        'vorn,serve' = 'vorn__serve'
        'vorn,service' = 'vorn__service'
        'vorn,tunnel' = 'vorn__tunnel'
        'vorn__session,new' = 'vorn__session__new'
        'vorn__session,ls' = 'vorn__session__ls'
        'vorn__session,send' = 'vorn__session__send'
        'vorn__session,rename' = 'vorn__session__rename'
        'vorn__session,model' = 'vorn__session__model'
        'vorn__session,stop' = 'vorn__session__stop'
        'vorn__session,settle' = 'vorn__session__settle'
        'vorn__session,unsettle' = 'vorn__session__unsettle'
        'vorn__session,set-aside' = 'vorn__session__set-aside'
        'vorn__session,unset-aside' = 'vorn__session__unset-aside'
        'vorn__session,detach' = 'vorn__session__detach'
        'vorn__session,attach' = 'vorn__session__attach'
        'vorn__session,merge-card' = 'vorn__session__merge-card'
        'vorn__session,issue-card' = 'vorn__session__issue-card'
        'vorn__session,need' = 'vorn__session__need'
        'vorn__session,react' = 'vorn__session__react'
        'vorn__issue,link' = 'vorn__issue__link'
        'vorn__issue,unlink' = 'vorn__issue__unlink'
        'vorn__draft,new' = 'vorn__draft__new'
        'vorn__draft,ls' = 'vorn__draft__ls'
        'vorn__draft,rm' = 'vorn__draft__rm'
        'vorn__draft,start' = 'vorn__draft__start'
        'vorn__bot,new' = 'vorn__bot__new'
        'vorn__bot,ls' = 'vorn__bot__ls'
        'vorn__bot,send' = 'vorn__bot__send'
        'vorn__bot,rename' = 'vorn__bot__rename'
        'vorn__bot,rm' = 'vorn__bot__rm'
        'vorn__bot,routine' = 'vorn__bot__routine'
        'vorn__bot__routine,add' = 'vorn__bot__routine__add'
        'vorn__bot__routine,ls' = 'vorn__bot__routine__ls'
        'vorn__bot__routine,pause' = 'vorn__bot__routine__pause'
        'vorn__bot__routine,resume' = 'vorn__bot__routine__resume'
        'vorn__bot__routine,rm' = 'vorn__bot__routine__rm'
        'vorn__bot__routine,run' = 'vorn__bot__routine__run'
        'vorn__video,add' = 'vorn__video__add'
        'vorn__image,add' = 'vorn__image__add'
        'vorn__share,start' = 'vorn__share__start'
        'vorn__share,stop' = 'vorn__share__stop'
        'vorn__share,ls' = 'vorn__share__ls'
        'vorn__machine,add' = 'vorn__machine__add'
        'vorn__machine,ls' = 'vorn__machine__ls'
        'vorn__machine,rm' = 'vorn__machine__rm'
        'vorn__machine,rename' = 'vorn__machine__rename'
        'vorn__machine,connect' = 'vorn__machine__connect'
        'vorn__machine,disconnect' = 'vorn__machine__disconnect'
        'vorn__machine,share' = 'vorn__machine__share'
        'vorn__server,install' = 'vorn__server__install'
        'vorn__server,start' = 'vorn__server__start'
        'vorn__server,run' = 'vorn__server__run'
        'vorn__server,stop' = 'vorn__server__stop'
        'vorn__server,status' = 'vorn__server__status'
        'vorn__server,tunnel' = 'vorn__server__tunnel'
        'vorn__server,pair' = 'vorn__server__pair'
        'vorn__skill,install' = 'vorn__skill__install'
        'vorn__service,start' = 'vorn__service__start'
        'vorn__service,status' = 'vorn__service__status'
        'vorn__service,uninstall' = 'vorn__service__uninstall'
        'vorn__service,tunnel' = 'vorn__service__tunnel'
    }
    $takesValue = @(
        'vorn,--machine'
        'vorn__session,--machine'
        'vorn__session__new,--project'
        'vorn__session__new,--model'
        'vorn__session__new,--effort'
        'vorn__session__new,--harness'
        'vorn__session__new,--base'
        'vorn__session__new,--title'
        'vorn__session__new,--issue'
        'vorn__session__new,--machine'
        'vorn__session__ls,--project'
        'vorn__session__ls,--machine'
        'vorn__session__send,--machine'
        'vorn__session__rename,--machine'
        'vorn__session__model,--effort'
        'vorn__session__model,--machine'
        'vorn__session__stop,--machine'
        'vorn__session__settle,--machine'
        'vorn__session__unsettle,--machine'
        'vorn__session__set-aside,--machine'
        'vorn__session__unset-aside,--machine'
        'vorn__session__detach,--machine'
        'vorn__session__attach,--bot'
        'vorn__session__attach,--machine'
        'vorn__session__merge-card,--machine'
        'vorn__session__issue-card,--machine'
        'vorn__session__need,--machine'
        'vorn__session__react,--machine'
        'vorn__issue,--machine'
        'vorn__issue__link,--session'
        'vorn__issue__link,--title'
        'vorn__issue__link,--url'
        'vorn__issue__link,--machine'
        'vorn__issue__unlink,--session'
        'vorn__issue__unlink,--title'
        'vorn__issue__unlink,--url'
        'vorn__issue__unlink,--machine'
        'vorn__draft,--machine'
        'vorn__draft__new,--project'
        'vorn__draft__new,--model'
        'vorn__draft__new,--effort'
        'vorn__draft__new,--harness'
        'vorn__draft__new,--base'
        'vorn__draft__new,--machine'
        'vorn__draft__ls,--project'
        'vorn__draft__ls,--machine'
        'vorn__draft__rm,--machine'
        'vorn__draft__start,--machine'
        'vorn__bot,--machine'
        'vorn__bot__new,--shape'
        'vorn__bot__new,--colour'
        'vorn__bot__new,--machine'
        'vorn__bot__ls,--machine'
        'vorn__bot__send,--machine'
        'vorn__bot__rename,--machine'
        'vorn__bot__rm,--machine'
        'vorn__bot__routine,--machine'
        'vorn__bot__routine__add,--every'
        'vorn__bot__routine__add,--at'
        'vorn__bot__routine__add,--days'
        'vorn__bot__routine__add,--check'
        'vorn__bot__routine__add,--bot'
        'vorn__bot__routine__add,--machine'
        'vorn__bot__routine__ls,--bot'
        'vorn__bot__routine__ls,--machine'
        'vorn__bot__routine__pause,--machine'
        'vorn__bot__routine__resume,--machine'
        'vorn__bot__routine__rm,--machine'
        'vorn__bot__routine__run,--machine'
        'vorn__browser,--session'
        'vorn__browser,--selector'
        'vorn__browser,-s'
        'vorn__browser,--name'
        'vorn__browser,--url'
        'vorn__browser,--text'
        'vorn__browser,--load'
        'vorn__browser,--machine'
        'vorn__video,--machine'
        'vorn__video__add,--session'
        'vorn__video__add,--machine'
        'vorn__image,--machine'
        'vorn__image__add,--session'
        'vorn__image__add,--machine'
        'vorn__share,--session'
        'vorn__share,--machine'
        'vorn__share__start,--machine'
        'vorn__share__start,--session'
        'vorn__share__stop,--machine'
        'vorn__share__stop,--session'
        'vorn__share__ls,--project'
        'vorn__share__ls,--machine'
        'vorn__share__ls,--session'
        'vorn__machine,--machine'
        'vorn__machine__add,--token-file'
        'vorn__machine__add,--machine'
        'vorn__machine__ls,--machine'
        'vorn__machine__rm,--machine'
        'vorn__machine__rename,--machine'
        'vorn__machine__connect,--machine'
        'vorn__machine__disconnect,--machine'
        'vorn__machine__share,--machine'
        'vorn__server,--machine'
        'vorn__server__install,--tools'
        'vorn__server__install,--machine'
        'vorn__server__start,--machine'
        'vorn__server__run,--machine'
        'vorn__server__stop,--machine'
        'vorn__server__status,--machine'
        'vorn__server__tunnel,--machine'
        'vorn__server__pair,--machine'
        'vorn__login,--machine'
        'vorn__logout,--machine'
        'vorn__update,--channel'
        'vorn__update,--machine'
        'vorn__skill,--machine'
        'vorn__skill__install,--machine'
        'vorn__completion,--machine'
        'vorn__upload,--machine'
        'vorn__new,--project'
        'vorn__new,--model'
        'vorn__new,--effort'
        'vorn__new,--harness'
        'vorn__new,--base'
        'vorn__new,--title'
        'vorn__new,--issue'
        'vorn__new,--machine'
        'vorn__ls,--project'
        'vorn__ls,--machine'
        'vorn__send,--machine'
        'vorn__setup,--tools'
        'vorn__setup,--machine'
        'vorn__serve,--machine'
        'vorn__service,--machine'
        'vorn__service__start,--machine'
        'vorn__service__status,--machine'
        'vorn__service__uninstall,--machine'
        'vorn__service__tunnel,--machine'
        'vorn__tunnel,--port'
        'vorn__tunnel,--machine'
    )
    # Find the command being typed from the words before the cursor.
    $at = 'vorn'
    $skip = $false
    foreach ($element in ($commandAst.CommandElements | Select-Object -Skip 1)) {
        if ($element.Extent.EndOffset -ge $cursorPosition) { break }
        $key = $at + ',' + $element.ToString()
        if ($skip) { $skip = $false; continue }
        if ($next.ContainsKey($key)) { $at = $next[$key] }
        elseif ($takesValue -contains $key) { $skip = $true }
    }

    $completions = @(switch ($at) {
        'vorn' {
            [CompletionResult]::new('session', 'session', [CompletionResultType]::ParameterValue, 'Start, list and message sessions, and settle or rename them')
            [CompletionResult]::new('issue', 'issue', [CompletionResultType]::ParameterValue, 'Tag a session with the issue its work is against')
            [CompletionResult]::new('draft', 'draft', [CompletionResultType]::ParameterValue, 'Save tasks for later, list them, and start or remove them')
            [CompletionResult]::new('bot', 'bot', [CompletionResultType]::ParameterValue, 'Make, list, message, rename and delete bots')
            [CompletionResult]::new('browser', 'browser', [CompletionResultType]::ParameterValue, 'Drive this session''s browser: open pages, read them, click and type')
            [CompletionResult]::new('video', 'video', [CompletionResultType]::ParameterValue, 'Put a video where this session''s chat plays it')
            [CompletionResult]::new('image', 'image', [CompletionResultType]::ParameterValue, 'Put a screenshot where this session''s chat shows it')
            [CompletionResult]::new('share', 'share', [CompletionResultType]::ParameterValue, 'Publish one of this session''s dev servers as a public link, list the live ones, or stop one')
            [CompletionResult]::new('machine', 'machine', [CompletionResultType]::ParameterValue, 'The machines this one reaches: add, list, rename, connect, remove')
            [CompletionResult]::new('server', 'server', [CompletionResultType]::ParameterValue, 'This machine''s Vorn server: install, start, stop, run in the foreground')
            [CompletionResult]::new('login', 'login', [CompletionResultType]::ParameterValue, 'Link this machine''s Vorn server to an org at vorn.dev')
            [CompletionResult]::new('logout', 'logout', [CompletionResultType]::ParameterValue, 'Unlink this machine''s Vorn server from its org')
            [CompletionResult]::new('update', 'update', [CompletionResultType]::ParameterValue, 'Upgrade this binary to the newest release')
            [CompletionResult]::new('skill', 'skill', [CompletionResultType]::ParameterValue, 'Manage the skill that documents this CLI')
            [CompletionResult]::new('completion', 'completion', [CompletionResultType]::ParameterValue, 'Print a completion script for a shell: bash, zsh, fish, elvish or powershell')
            [CompletionResult]::new('upload', 'upload', [CompletionResultType]::ParameterValue, 'upload')
            [CompletionResult]::new('new', 'new', [CompletionResultType]::ParameterValue, 'new')
            [CompletionResult]::new('ls', 'ls', [CompletionResultType]::ParameterValue, 'ls')
            [CompletionResult]::new('send', 'send', [CompletionResultType]::ParameterValue, 'send')
            [CompletionResult]::new('setup', 'setup', [CompletionResultType]::ParameterValue, 'setup')
            [CompletionResult]::new('serve', 'serve', [CompletionResultType]::ParameterValue, 'serve')
            [CompletionResult]::new('service', 'service', [CompletionResultType]::ParameterValue, 'service')
            [CompletionResult]::new('tunnel', 'tunnel', [CompletionResultType]::ParameterValue, 'tunnel')
            [CompletionResult]::new('help', 'help', [CompletionResultType]::ParameterValue, 'Print this message or the help of the given subcommand(s)')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('-V', '-V', [CompletionResultType]::ParameterName, 'Print version')
            [CompletionResult]::new('--version', '--version', [CompletionResultType]::ParameterName, 'Print version')
            break
        }
        'vorn__session' {
            [CompletionResult]::new('new', 'new', [CompletionResultType]::ParameterValue, 'Start a new session working on a prompt')
            [CompletionResult]::new('ls', 'ls', [CompletionResultType]::ParameterValue, 'List sessions')
            [CompletionResult]::new('send', 'send', [CompletionResultType]::ParameterValue, 'Send a message into a session that already exists')
            [CompletionResult]::new('rename', 'rename', [CompletionResultType]::ParameterValue, 'Rename a session. Its title stays yours: no generated one replaces it')
            [CompletionResult]::new('model', 'model', [CompletionResultType]::ParameterValue, 'Switch a session''s model or effort, like its composer''s model picker. Takes effect from its next turn, without stopping one that is running. Without a model or --effort, prints what it runs on')
            [CompletionResult]::new('stop', 'stop', [CompletionResultType]::ParameterValue, 'Stop the turn a session is running, like its Stop button')
            [CompletionResult]::new('settle', 'settle', [CompletionResultType]::ParameterValue, 'Settle a finished session: it stops, and leaves the active list')
            [CompletionResult]::new('unsettle', 'unsettle', [CompletionResultType]::ParameterValue, 'Bring a settled session back to the active list')
            [CompletionResult]::new('set-aside', 'set-aside', [CompletionResultType]::ParameterValue, 'Sink a session to the bottom of the sidebar: started, not wanted now')
            [CompletionResult]::new('unset-aside', 'unset-aside', [CompletionResultType]::ParameterValue, 'Take a session out of set-aside')
            [CompletionResult]::new('detach', 'detach', [CompletionResultType]::ParameterValue, 'Take a task out of the session that started it, like the sidebar''s Detach from parent: it stands on its own in the sidebar, shown even if it ran hidden, and reports back to nobody. `attach` hands it to a bot')
            [CompletionResult]::new('attach', 'attach', [CompletionResultType]::ParameterValue, 'Hand a task to a bot, like the sidebar''s Attach to bot: it leaves the sidebar for the bot''s Tasks, the bot is told where it stands, and its reports go to the bot after every turn. Detach undoes it')
            [CompletionResult]::new('merge-card', 'merge-card', [CompletionResultType]::ParameterValue, 'Post a card in this session''s chat for a task''s open pull request, so the user can merge it from the chat')
            [CompletionResult]::new('issue-card', 'issue-card', [CompletionResultType]::ParameterValue, 'Post a card in this session''s chat showing GitHub issues, one or several. The user opens each in Vorn, or presses Work on it, which tells you to start on that issue')
            [CompletionResult]::new('need', 'need', [CompletionResultType]::ParameterValue, 'Say in one line what a stalled task needs from the user, for the "Waiting on you" card in this bot''s chat. Cleared when the task moves; no text clears it now')
            [CompletionResult]::new('react', 'react', [CompletionResultType]::ParameterValue, 'React to the user''s newest message in this bot''s chat instead of replying: 👍 got it, 👀 looking into it, ✅ done, 🎉 celebrate, ❤️ thanks, 😂 funny, 😢 sorry to hear. End the turn with no text after it')
            [CompletionResult]::new('help', 'help', [CompletionResultType]::ParameterValue, 'Print this message or the help of the given subcommand(s)')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__session__new' {
            [CompletionResult]::new('--project', '--project', [CompletionResultType]::ParameterName, 'Repo to run in. Defaults to the calling session''s project, or the git repo of the current directory. With --no-worktree, any folder; `~` is the home folder of the machine that runs it')
            [CompletionResult]::new('--no-worktree', '--no-worktree', [CompletionResultType]::ParameterName, 'Run in the project folder as it is, with no worktree or branch: the repo''s own checkout, or a folder that is no repo. For work that changes no repo, such as setting up a machine or research')
            [CompletionResult]::new('--model', '--model', [CompletionResultType]::ParameterName, 'A model alias the harness knows, like opus or sonnet on claude_code. Defaults to the calling session''s model')
            [CompletionResult]::new('--effort', '--effort', [CompletionResultType]::ParameterName, 'low, medium, high, xhigh, max or ultra. Defaults to the calling session''s effort, then the model''s own')
            [CompletionResult]::new('--harness', '--harness', [CompletionResultType]::ParameterName, 'Which agent runs it: claude_code, codex, pi, fx, grok or opencode')
            [CompletionResult]::new('--base', '--base', [CompletionResultType]::ParameterName, 'Base the new session''s worktree on existing work: a session id, a branch, or any git ref. A branch is worked on by its own name, fetched first; a session or other ref gets a branch of its own. Committed work only. Defaults to origin/<default>')
            [CompletionResult]::new('--title', '--title', [CompletionResultType]::ParameterName, 'The session''s title. Without it one is generated from the prompt')
            [CompletionResult]::new('--issue', '--issue', [CompletionResultType]::ParameterName, 'The issue this work is against, like ZEM-53. Repeat for several')
            [CompletionResult]::new('--fast', '--fast', [CompletionResultType]::ParameterName, 'Run at the agent''s faster tier, which costs more usage. Defaults to the calling session''s setting when the agent is the same')
            [CompletionResult]::new('--hidden', '--hidden', [CompletionResultType]::ParameterName, 'Keep the session out of the sidebar. It shows only in the calling session''s crew, where the user can still open it or show it in the sidebar. Needs a calling session')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__session__ls' {
            [CompletionResult]::new('--all', '--all', [CompletionResultType]::ParameterName, 'Every project, not just this one')
            [CompletionResult]::new('--json', '--json', [CompletionResultType]::ParameterName, 'One JSON array, for reading with a program')
            [CompletionResult]::new('--project', '--project', [CompletionResultType]::ParameterName, 'Repo to list. Defaults to the calling session''s project, or the git repo of the current directory')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__session__send' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__session__rename' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__session__model' {
            [CompletionResult]::new('--effort', '--effort', [CompletionResultType]::ParameterName, 'low, medium, high, xhigh, max or ultra, where the model has it. Without it the session keeps its level if the new model has it, else takes the model''s own')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__session__stop' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__session__settle' {
            [CompletionResult]::new('--delete-worktree', '--delete-worktree', [CompletionResultType]::ParameterName, 'Delete its worktree and branch too, whatever they hold — uncommitted and unpushed work included. Without it the worktree stays')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__session__unsettle' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__session__set-aside' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__session__unset-aside' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__session__detach' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__session__attach' {
            [CompletionResult]::new('--bot', '--bot', [CompletionResultType]::ParameterName, 'The bot, by name or id, as `vorn bot ls` prints it')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__session__merge-card' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__session__issue-card' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__session__need' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__session__react' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__issue' {
            [CompletionResult]::new('link', 'link', [CompletionResultType]::ParameterValue, 'Tag a session with one or more issues')
            [CompletionResult]::new('unlink', 'unlink', [CompletionResultType]::ParameterValue, 'Remove issues from a session. The issues themselves are untouched')
            [CompletionResult]::new('help', 'help', [CompletionResultType]::ParameterValue, 'Print this message or the help of the given subcommand(s)')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__issue__link' {
            [CompletionResult]::new('--session', '--session', [CompletionResultType]::ParameterName, 'The session to tag, as printed by `vorn session ls`. Defaults to the session running this command')
            [CompletionResult]::new('--title', '--title', [CompletionResultType]::ParameterName, 'The issue''s title, so the tag reads as more than an identifier')
            [CompletionResult]::new('--url', '--url', [CompletionResultType]::ParameterName, 'The issue''s web address, so the tag becomes a link')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__issue__unlink' {
            [CompletionResult]::new('--session', '--session', [CompletionResultType]::ParameterName, 'The session to tag, as printed by `vorn session ls`. Defaults to the session running this command')
            [CompletionResult]::new('--title', '--title', [CompletionResultType]::ParameterName, 'The issue''s title, so the tag reads as more than an identifier')
            [CompletionResult]::new('--url', '--url', [CompletionResultType]::ParameterName, 'The issue''s web address, so the tag becomes a link')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__draft' {
            [CompletionResult]::new('new', 'new', [CompletionResultType]::ParameterValue, 'Save a task for the user to start later. Nothing runs until it starts')
            [CompletionResult]::new('ls', 'ls', [CompletionResultType]::ParameterValue, 'List saved drafts')
            [CompletionResult]::new('rm', 'rm', [CompletionResultType]::ParameterValue, 'Delete a draft')
            [CompletionResult]::new('start', 'start', [CompletionResultType]::ParameterValue, 'Start a draft as a session. It leaves the draft list')
            [CompletionResult]::new('help', 'help', [CompletionResultType]::ParameterValue, 'Print this message or the help of the given subcommand(s)')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__draft__new' {
            [CompletionResult]::new('--project', '--project', [CompletionResultType]::ParameterName, 'Repo it will run in. Defaults to the calling session''s project, or the git repo of the current directory')
            [CompletionResult]::new('--model', '--model', [CompletionResultType]::ParameterName, 'A model alias the harness knows. Defaults to the calling session''s')
            [CompletionResult]::new('--effort', '--effort', [CompletionResultType]::ParameterName, 'low, medium, high, xhigh, max or ultra')
            [CompletionResult]::new('--harness', '--harness', [CompletionResultType]::ParameterName, 'claude_code, codex, pi, fx, grok or opencode')
            [CompletionResult]::new('--fast', '--fast', [CompletionResultType]::ParameterName, 'Run at the agent''s faster tier once started')
            [CompletionResult]::new('--base', '--base', [CompletionResultType]::ParameterName, 'Base its worktree on existing work once started: a session id, a branch, or any git ref. Committed work only')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__draft__ls' {
            [CompletionResult]::new('--json', '--json', [CompletionResultType]::ParameterName, 'One JSON array, for reading with a program')
            [CompletionResult]::new('--project', '--project', [CompletionResultType]::ParameterName, 'Only this repo''s drafts. Defaults to every draft')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__draft__rm' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__draft__start' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__bot' {
            [CompletionResult]::new('new', 'new', [CompletionResultType]::ParameterValue, 'Make a bot: one long-lived chat with instructions and memory of its own')
            [CompletionResult]::new('ls', 'ls', [CompletionResultType]::ParameterValue, 'List bots: each one''s chat, role, whether it is working, and its open tasks')
            [CompletionResult]::new('send', 'send', [CompletionResultType]::ParameterValue, 'Message a bot. It lands in the bot''s chat; with --ask its answer comes back to you')
            [CompletionResult]::new('rename', 'rename', [CompletionResultType]::ParameterValue, 'Rename a bot')
            [CompletionResult]::new('rm', 'rm', [CompletionResultType]::ParameterValue, 'Delete a bot: its chat is settled and its folder deleted')
            [CompletionResult]::new('routine', 'routine', [CompletionResultType]::ParameterValue, 'Scheduled checks a bot runs on itself, which the user can see and stop')
            [CompletionResult]::new('help', 'help', [CompletionResultType]::ParameterValue, 'Print this message or the help of the given subcommand(s)')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__bot__new' {
            [CompletionResult]::new('--shape', '--shape', [CompletionResultType]::ParameterName, 'Its face: round, organic, boxy, capsule, nub, cloud, hexagon, sun or triangle. Picked at random without it')
            [CompletionResult]::new('--colour', '--colour', [CompletionResultType]::ParameterName, 'Its colour: red, orange, amber, green, teal, blue, purple, pink, or a hue in degrees. Picked at random without it')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__bot__ls' {
            [CompletionResult]::new('--json', '--json', [CompletionResultType]::ParameterName, 'One JSON array, for reading with a program')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__bot__send' {
            [CompletionResult]::new('--ask', '--ask', [CompletionResultType]::ParameterName, 'Wants an answer: Vorn passes the bot''s reply back to your chat when its turn ends. Without it nothing comes back on its own')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__bot__rename' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__bot__rm' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__bot__routine' {
            [CompletionResult]::new('add', 'add', [CompletionResultType]::ParameterValue, 'Make a routine: a prompt Vorn sends this bot on a schedule. The user sees it under Routines in the bot''s More tab and can turn it off or delete it')
            [CompletionResult]::new('ls', 'ls', [CompletionResultType]::ParameterValue, 'List this bot''s routines, with next run and last result')
            [CompletionResult]::new('pause', 'pause', [CompletionResultType]::ParameterValue, 'Stop a routine running until it is resumed')
            [CompletionResult]::new('resume', 'resume', [CompletionResultType]::ParameterValue, 'Start a paused routine again, counting from now')
            [CompletionResult]::new('rm', 'rm', [CompletionResultType]::ParameterValue, 'Delete a routine')
            [CompletionResult]::new('run', 'run', [CompletionResultType]::ParameterValue, 'Run a routine on the next tick, whatever its schedule, to try it')
            [CompletionResult]::new('help', 'help', [CompletionResultType]::ParameterValue, 'Print this message or the help of the given subcommand(s)')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__bot__routine__add' {
            [CompletionResult]::new('--every', '--every', [CompletionResultType]::ParameterName, 'Run every interval: 30m, 2h, 1d. At least 5m')
            [CompletionResult]::new('--at', '--at', [CompletionResultType]::ParameterName, 'Run at a local time: 09:00, 9am, 5:30pm')
            [CompletionResult]::new('--days', '--days', [CompletionResultType]::ParameterName, 'With --at: weekdays, weekends, daily, or mon,wed,fri. Daily without it')
            [CompletionResult]::new('--check', '--check', [CompletionResultType]::ParameterName, 'A shell command run in the bot''s folder first. You are woken only when its output differs from the last run, so print only what matters, and nothing that changes every time (no timestamps)')
            [CompletionResult]::new('--bot', '--bot', [CompletionResultType]::ParameterName, 'The bot''s name or id. The calling bot''s own without it')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__bot__routine__ls' {
            [CompletionResult]::new('--bot', '--bot', [CompletionResultType]::ParameterName, 'The bot''s name or id. The calling bot''s own without it, else all')
            [CompletionResult]::new('--json', '--json', [CompletionResultType]::ParameterName, 'One JSON array, for reading with a program')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__bot__routine__pause' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__bot__routine__resume' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__bot__routine__rm' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__bot__routine__run' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__browser' {
            [CompletionResult]::new('--session', '--session', [CompletionResultType]::ParameterName, 'The session whose browser to drive. Defaults to the session running this command')
            [CompletionResult]::new('--json', '--json', [CompletionResultType]::ParameterName, 'Answer as JSON rather than text')
            [CompletionResult]::new('-i', '-i', [CompletionResultType]::ParameterName, 'snapshot: interactive elements only')
            [CompletionResult]::new('--interactive', '--interactive', [CompletionResultType]::ParameterName, 'snapshot: interactive elements only')
            [CompletionResult]::new('-c', '-c', [CompletionResultType]::ParameterName, 'snapshot: interactive elements and headings only')
            [CompletionResult]::new('--compact', '--compact', [CompletionResultType]::ParameterName, 'snapshot: interactive elements and headings only')
            [CompletionResult]::new('-s', '-s', [CompletionResultType]::ParameterName, 'snapshot: only inside this selector')
            [CompletionResult]::new('--selector', '--selector', [CompletionResultType]::ParameterName, 'snapshot: only inside this selector')
            [CompletionResult]::new('--name', '--name', [CompletionResultType]::ParameterName, 'find role: the accessible name')
            [CompletionResult]::new('--exact', '--exact', [CompletionResultType]::ParameterName, 'find: match the whole string, not a part of it')
            [CompletionResult]::new('--url', '--url', [CompletionResultType]::ParameterName, 'wait: for the URL to contain this')
            [CompletionResult]::new('--text', '--text', [CompletionResultType]::ParameterName, 'wait: for this text to be on the page')
            [CompletionResult]::new('--load', '--load', [CompletionResultType]::ParameterName, 'wait: for the page to finish loading')
            [CompletionResult]::new('--full', '--full', [CompletionResultType]::ParameterName, 'screenshot: the whole document rather than the viewport')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__video' {
            [CompletionResult]::new('add', 'add', [CompletionResultType]::ParameterValue, 'File a video on this machine for the chat, converting it to MP4 if it needs it, and print the path to put in your reply')
            [CompletionResult]::new('help', 'help', [CompletionResultType]::ParameterValue, 'Print this message or the help of the given subcommand(s)')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__video__add' {
            [CompletionResult]::new('--session', '--session', [CompletionResultType]::ParameterName, 'The session whose chat it plays in. Defaults to the session running this command')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__image' {
            [CompletionResult]::new('add', 'add', [CompletionResultType]::ParameterValue, 'File a PNG or JPEG on this machine for the chat, and print the path to put in your reply')
            [CompletionResult]::new('help', 'help', [CompletionResultType]::ParameterValue, 'Print this message or the help of the given subcommand(s)')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__image__add' {
            [CompletionResult]::new('--session', '--session', [CompletionResultType]::ParameterName, 'The session whose chat shows it. Defaults to the session running this command')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__share' {
            [CompletionResult]::new('start', 'start', [CompletionResultType]::ParameterValue, 'Publish a dev server and print its public link')
            [CompletionResult]::new('stop', 'stop', [CompletionResultType]::ParameterValue, 'Take a link down')
            [CompletionResult]::new('ls', 'ls', [CompletionResultType]::ParameterValue, 'List live links: this project''s, or every one with --all')
            [CompletionResult]::new('help', 'help', [CompletionResultType]::ParameterValue, 'Print this message or the help of the given subcommand(s)')
            [CompletionResult]::new('--session', '--session', [CompletionResultType]::ParameterName, 'The session whose dev servers these are. Defaults to the session running this command')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__share__start' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('--session', '--session', [CompletionResultType]::ParameterName, 'The session whose dev servers these are. Defaults to the session running this command')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__share__stop' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('--session', '--session', [CompletionResultType]::ParameterName, 'The session whose dev servers these are. Defaults to the session running this command')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__share__ls' {
            [CompletionResult]::new('--all', '--all', [CompletionResultType]::ParameterName, 'Every project, not just this one')
            [CompletionResult]::new('--json', '--json', [CompletionResultType]::ParameterName, 'One JSON array, for reading with a program')
            [CompletionResult]::new('--project', '--project', [CompletionResultType]::ParameterName, 'Repo to list. Defaults to the calling session''s project, or the git repo of the current directory')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('--session', '--session', [CompletionResultType]::ParameterName, 'The session whose dev servers these are. Defaults to the session running this command')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__machine' {
            [CompletionResult]::new('add', 'add', [CompletionResultType]::ParameterValue, 'Add a machine this one can reach. It connects before it is saved, and its name must be one no other machine has')
            [CompletionResult]::new('ls', 'ls', [CompletionResultType]::ParameterValue, 'List the machines this one reaches and whether each answers')
            [CompletionResult]::new('rm', 'rm', [CompletionResultType]::ParameterValue, 'Take a machine off the list, and its token with it. Its agents keep running there')
            [CompletionResult]::new('rename', 'rename', [CompletionResultType]::ParameterValue, 'Rename a machine. An empty name puts back its host')
            [CompletionResult]::new('connect', 'connect', [CompletionResultType]::ParameterValue, 'Connect to a machine, or try again now on one that failed. Waits for the attempt and says how it went')
            [CompletionResult]::new('disconnect', 'disconnect', [CompletionResultType]::ParameterValue, 'Stop connecting to a machine. It stays on the list with its token, and its agents keep running there')
            [CompletionResult]::new('share', 'share', [CompletionResultType]::ParameterValue, 'Let whoever holds this machine''s token — your phone, another computer — reach every machine on its list through it, with no pairing of their own. Off until turned on')
            [CompletionResult]::new('help', 'help', [CompletionResultType]::ParameterValue, 'Print this message or the help of the given subcommand(s)')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__machine__add' {
            [CompletionResult]::new('--token-file', '--token-file', [CompletionResultType]::ParameterName, 'For a ws:// address, a file holding the machine''s token. Without it the token is read from stdin. There is no flag taking the token itself: one typed there lands in shell history and in `ps`')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__machine__ls' {
            [CompletionResult]::new('--json', '--json', [CompletionResultType]::ParameterName, 'One JSON array, for reading with a program')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__machine__rm' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__machine__rename' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__machine__connect' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__machine__disconnect' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__machine__share' {
            [CompletionResult]::new('on', 'on', [CompletionResultType]::ParameterValue, 'on')
            [CompletionResult]::new('off', 'off', [CompletionResultType]::ParameterValue, 'off')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__server' {
            [CompletionResult]::new('install', 'install', [CompletionResultType]::ParameterValue, 'Install what this machine is missing to run Vorn, then start the server in the background')
            [CompletionResult]::new('start', 'start', [CompletionResultType]::ParameterValue, 'Run the server in the background, surviving logout and reboot. Only where the Vorn app is not installed')
            [CompletionResult]::new('run', 'run', [CompletionResultType]::ParameterValue, 'Run the server in this terminal. Only where the Vorn app is not installed')
            [CompletionResult]::new('stop', 'stop', [CompletionResultType]::ParameterValue, 'Stop the server and remove it from the background')
            [CompletionResult]::new('status', 'status', [CompletionResultType]::ParameterValue, 'Show whether the server is running, and its tunnel address')
            [CompletionResult]::new('tunnel', 'tunnel', [CompletionResultType]::ParameterValue, 'Keep a public address in front of the server, the same one across restarts, or take it down')
            [CompletionResult]::new('pair', 'pair', [CompletionResultType]::ParameterValue, 'Show a QR code the Vorn iPhone app scans to add this server')
            [CompletionResult]::new('help', 'help', [CompletionResultType]::ParameterValue, 'Print this message or the help of the given subcommand(s)')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__server__install' {
            [CompletionResult]::new('--tools', '--tools', [CompletionResultType]::ParameterName, 'Install these without asking, which is how a run with no terminal installs anything: git, gh, claude_code, codex, pi, fx, grok, opencode, and on Linux browser and ffmpeg')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__server__start' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__server__run' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__server__stop' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__server__status' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__server__tunnel' {
            [CompletionResult]::new('on', 'on', [CompletionResultType]::ParameterValue, 'on')
            [CompletionResult]::new('off', 'off', [CompletionResultType]::ParameterValue, 'off')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__server__pair' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__login' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__logout' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__update' {
            [CompletionResult]::new('--force', '--force', [CompletionResultType]::ParameterName, 'Install the newest release even when it is the one already running. Reinstalls a damaged binary; `VORN_VERSION=<tag>` downgrades')
            [CompletionResult]::new('--channel', '--channel', [CompletionResultType]::ParameterName, 'Which releases to take: `beta` also takes stable ones. Defaults to the channel this binary came from, so a beta install stays on beta')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__skill' {
            [CompletionResult]::new('install', 'install', [CompletionResultType]::ParameterValue, 'Write the skill to ~/.claude/skills/vorn/, ~/.codex/skills/vorn/ and ~/.agents/skills/vorn/, where Claude Code, Codex and pi find it')
            [CompletionResult]::new('help', 'help', [CompletionResultType]::ParameterValue, 'Print this message or the help of the given subcommand(s)')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__skill__install' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__completion' {
            [CompletionResult]::new('bash', 'bash', [CompletionResultType]::ParameterValue, 'bash')
            [CompletionResult]::new('elvish', 'elvish', [CompletionResultType]::ParameterValue, 'elvish')
            [CompletionResult]::new('fish', 'fish', [CompletionResultType]::ParameterValue, 'fish')
            [CompletionResult]::new('powershell', 'powershell', [CompletionResultType]::ParameterValue, 'powershell')
            [CompletionResult]::new('zsh', 'zsh', [CompletionResultType]::ParameterValue, 'zsh')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__upload' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__new' {
            [CompletionResult]::new('--project', '--project', [CompletionResultType]::ParameterName, 'Repo to run in. Defaults to the calling session''s project, or the git repo of the current directory. With --no-worktree, any folder; `~` is the home folder of the machine that runs it')
            [CompletionResult]::new('--no-worktree', '--no-worktree', [CompletionResultType]::ParameterName, 'Run in the project folder as it is, with no worktree or branch: the repo''s own checkout, or a folder that is no repo. For work that changes no repo, such as setting up a machine or research')
            [CompletionResult]::new('--model', '--model', [CompletionResultType]::ParameterName, 'A model alias the harness knows, like opus or sonnet on claude_code. Defaults to the calling session''s model')
            [CompletionResult]::new('--effort', '--effort', [CompletionResultType]::ParameterName, 'low, medium, high, xhigh, max or ultra. Defaults to the calling session''s effort, then the model''s own')
            [CompletionResult]::new('--harness', '--harness', [CompletionResultType]::ParameterName, 'Which agent runs it: claude_code, codex, pi, fx, grok or opencode')
            [CompletionResult]::new('--base', '--base', [CompletionResultType]::ParameterName, 'Base the new session''s worktree on existing work: a session id, a branch, or any git ref. A branch is worked on by its own name, fetched first; a session or other ref gets a branch of its own. Committed work only. Defaults to origin/<default>')
            [CompletionResult]::new('--title', '--title', [CompletionResultType]::ParameterName, 'The session''s title. Without it one is generated from the prompt')
            [CompletionResult]::new('--issue', '--issue', [CompletionResultType]::ParameterName, 'The issue this work is against, like ZEM-53. Repeat for several')
            [CompletionResult]::new('--fast', '--fast', [CompletionResultType]::ParameterName, 'Run at the agent''s faster tier, which costs more usage. Defaults to the calling session''s setting when the agent is the same')
            [CompletionResult]::new('--hidden', '--hidden', [CompletionResultType]::ParameterName, 'Keep the session out of the sidebar. It shows only in the calling session''s crew, where the user can still open it or show it in the sidebar. Needs a calling session')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__ls' {
            [CompletionResult]::new('--all', '--all', [CompletionResultType]::ParameterName, 'Every project, not just this one')
            [CompletionResult]::new('--json', '--json', [CompletionResultType]::ParameterName, 'One JSON array, for reading with a program')
            [CompletionResult]::new('--project', '--project', [CompletionResultType]::ParameterName, 'Repo to list. Defaults to the calling session''s project, or the git repo of the current directory')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__send' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__setup' {
            [CompletionResult]::new('--tools', '--tools', [CompletionResultType]::ParameterName, 'Install these without asking, which is how a run with no terminal installs anything: git, gh, claude_code, codex, pi, fx, grok, opencode, and on Linux browser and ffmpeg')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__serve' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__service' {
            [CompletionResult]::new('start', 'start', [CompletionResultType]::ParameterValue, 'Run the server in the background, surviving logout and reboot')
            [CompletionResult]::new('status', 'status', [CompletionResultType]::ParameterValue, 'Show whether the server is running, and its tunnel address')
            [CompletionResult]::new('uninstall', 'uninstall', [CompletionResultType]::ParameterValue, 'Stop the server and remove it from the background')
            [CompletionResult]::new('tunnel', 'tunnel', [CompletionResultType]::ParameterValue, 'Keep a public address in front of the server, the same one across restarts, or take it down')
            [CompletionResult]::new('help', 'help', [CompletionResultType]::ParameterValue, 'Print this message or the help of the given subcommand(s)')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__service__start' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__service__status' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__service__uninstall' {
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__service__tunnel' {
            [CompletionResult]::new('on', 'on', [CompletionResultType]::ParameterValue, 'on')
            [CompletionResult]::new('off', 'off', [CompletionResultType]::ParameterValue, 'off')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
        'vorn__tunnel' {
            [CompletionResult]::new('--port', '--port', [CompletionResultType]::ParameterName, 'The port vorn-serve listens on')
            [CompletionResult]::new('--machine', '--machine', [CompletionResultType]::ParameterName, 'Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own')
            [CompletionResult]::new('-h', '-h', [CompletionResultType]::ParameterName, 'Print help')
            [CompletionResult]::new('--help', '--help', [CompletionResultType]::ParameterName, 'Print help')
            break
        }
    })
    $completions | Where-Object { $_.CompletionText -like "$wordToComplete*" }
}
